import { cleanup, render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import type { ContactRequest } from '../native/records';
import { RequestBanner } from '../sidebar/RequestBanner';
import { createAppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { ContactRequestDialog } from './ContactRequestDialog';

afterEach(cleanup);

// A right-to-left override in a nickname would reverse the program's own text
// after it unless the name is isolated.
const request = { public_key: 'peer-key', nickname: '\u202Eлис\u202C' } as ContactRequest;

describe('a requester’s name', () => {
  it.each<[string, ReactElement, string]>([
    ['the banner', <RequestBanner request={request} onOpen={() => {}} />, 'хочет добавить вас'],
    [
      'the dialog',
      <StoreProvider store={createAppStore()}>
        <ContactRequestDialog request={request} onClose={() => {}} />
      </StoreProvider>,
      'хочет добавить вас в контакты',
    ],
  ])('is isolated from the text around it in %s', (_where, element, ownText) => {
    const { container } = render(element);
    const isolated = [...container.querySelectorAll('bdi')].map((name) => name.textContent);
    expect(isolated).toEqual([request.nickname]);
    expect(container.textContent).toContain(ownText);
  });
});
