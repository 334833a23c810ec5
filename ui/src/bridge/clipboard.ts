// The web view's clipboard. Writing can be refused (no focus, no permission);
// the caller decides whether that matters.
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (error) {
    console.error('[clipboard] write failed:', error);
    return false;
  }
}
