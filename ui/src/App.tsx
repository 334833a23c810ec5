import { useEffect, useState } from 'react';

import { BearLogo } from './BearLogo';
import { invoke } from './shell/invoke';

interface IdentityRecord {
  nickname: string;
  public_key: string;
  has_identity: boolean;
}

// A placeholder root: the logo and what the native side says about the identity.
export function App() {
  const [identity, setIdentity] = useState<IdentityRecord | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    invoke<IdentityRecord>('get_identity').then(setIdentity, (reason: string) => setError(reason));
  }, []);

  return (
    <main style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', paddingTop: 80, fontFamily: "'VT323', monospace" }}>
      <BearLogo size={80} />
      <h1 style={{ fontFamily: "'Share Tech Mono', monospace" }}>Лумора</h1>
      {identity && (
        <p id="identity">{identity.has_identity ? `${identity.nickname} · ${identity.public_key}` : 'Нет профиля'}</p>
      )}
      {error && <p id="identity-error">{error}</p>}
    </main>
  );
}
