// Dates and times as the page writes them, each through one Intl.DateTimeFormat
// made the first time it is asked for. In WebKitGTK every toLocale*String call
// with options builds a fresh ICU formatter, whose memory the collector does not
// count: a list re-rendered per event left tens of MiB behind in the web
// process's heap.
const formats = new Map<string, Intl.DateTimeFormat>();

export function dateFormat(locale: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale} ${JSON.stringify(options)}`;
  let format = formats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, options);
    formats.set(key, format);
  }
  return format;
}

// "14:05" for a message's corner.
export const clockTime = (date: Date) => dateFormat('ru-RU', { hour: '2-digit', minute: '2-digit' }).format(date);
