// The native draft store for unit tests: get_draft and save_draft answered
// from a map by chat id, as the database keeps them.
import type { FakeBridge } from './fakeBridge';

export function answerDrafts(bridge: FakeBridge, drafts = new Map<number, string>()): Map<number, string> {
  bridge
    .answer('get_draft', ({ chatId }: Record<string, unknown>) => drafts.get(chatId as number) ?? '')
    .answer('save_draft', ({ chatId, text }: Record<string, unknown>) => {
      if (text === '') drafts.delete(chatId as number);
      else drafts.set(chatId as number, text as string);
      return null;
    });
  return drafts;
}
