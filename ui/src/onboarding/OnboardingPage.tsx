import { Fragment, useState } from 'react';
import { BearLogo } from '../brand/BearLogo';
import { KeysStep } from './KeysStep';
import './onboarding.css';
import { BackButton, NicknameField, onEnter, PrimaryButton, Step, StepError, StepHeading } from './StepParts';
import { useOnboardingFlow } from './useOnboardingFlow';

// The page without an identity: create one, restore one, or sign in to an account.
export function OnboardingPage() {
  const flow = useOnboardingFlow();
  const { step, busy, error, goTo } = flow;
  const [nickname, setNickname] = useState('');
  const [secret, setSecret] = useState('');
  const [restoredName, setRestoredName] = useState('');
  const [login, setLogin] = useState('');
  const [password, setPassword] = useState('');
  const [email, setEmail] = useState('');
  const [username, setUsername] = useState('');
  const [newPassword, setNewPassword] = useState('');

  const create = () => void flow.create(nickname);
  const resume = () => void flow.resume(nickname);
  const restore = () => void flow.restore(secret);
  const nameRestored = () => void flow.nameRestored(restoredName);
  const signIn = () => void flow.emailLogin(login, password);
  const register = () => void flow.register(email, username, newPassword);
  const verify = () => void flow.verifyTotp();

  let body;
  switch (step) {
    case 'name':
      body = (
        <Step>
          <StepHeading title="Добро пожаловать!" explain="Введите никнейм — он будет виден другим пользователям" />
          <NicknameField value={nickname} onChange={setNickname} onSubmit={flow.storedKey ? resume : create} />
          {flow.storedKey ? (
            <div className="onboarding-question" data-testid="stored-identity">
              На этом устройстве сохранён ваш ключ {flow.storedKey.slice(0, 10)}…. Продолжите с ним, чтобы сохранить свой адрес и
              переписку.
              <div className="question-buttons">
                <button type="button" className="btn-primary" disabled={busy} onClick={resume}>
                  Продолжить с этим ключом
                </button>
              </div>
            </div>
          ) : null}
          {flow.createAsked ? (
            <div className="onboarding-question" role="alert">
              Новый ключ заменит сохранённый: контакты будут знать вас под новым адресом, а сообщения, зашифрованные для прежнего
              ключа, станут нечитаемыми. Создать новый ключ?
              <div className="question-buttons">
                <button type="button" className="btn-primary" onClick={create}>
                  Заменить ключ
                </button>
                <button type="button" className="btn-secondary" onClick={flow.cancelCreate}>
                  Отмена
                </button>
              </div>
            </div>
          ) : null}
          <StepError text={error} />
          <PrimaryButton
            busy={busy}
            disabled={flow.createAsked}
            label={flow.storedKey ? 'Создать новый ключ' : 'Начать →'}
            busyLabel="Создание..."
            onClick={create}
          />
          <button type="button" className="btn-secondary step-button" onClick={() => goTo('import')}>
            Восстановить из ключей
          </button>
          <div className="onboarding-or">
            <div>или</div>
            <button type="button" className="onboarding-link" onClick={() => goTo('email-login')}>
              Войти через email
            </button>
            {' / '}
            <button type="button" className="onboarding-link" onClick={() => goTo('email-register')}>
              Зарегистрироваться
            </button>
          </div>
        </Step>
      );
      break;
    case 'keys':
      body = <KeysStep publicKey={flow.publicKey} privateKey={flow.privateKey} onDone={flow.done} />;
      break;
    case 'import':
      body = flow.naming ? (
        <Step>
          <StepHeading title="Восстановление" explain="Введите никнейм — он будет виден другим пользователям" />
          <NicknameField value={restoredName} onChange={setRestoredName} onSubmit={nameRestored} />
          <StepError text={error} />
          <PrimaryButton busy={busy} label="Готово ✓" busyLabel="Загрузка..." onClick={nameRestored} />
        </Step>
      ) : (
        <Step>
          <StepHeading title="Восстановление" explain="Введите ваш приватный ключ (Base58)" />
          {flow.accountRestore ? (
            <p className="explain" data-testid="restore-reason">
              Вход выполнен. Сообщения шифруются ключом, который хранится только на ваших устройствах, а не на сервере. Чтобы
              читать и отправлять их здесь, вставьте приватный ключ этого аккаунта с другого устройства.
            </p>
          ) : null}
          {flow.replaceAsked ? (
            <div className="onboarding-question">
              <span role="alert">На этом устройстве другой ключ. Заменить его?</span>
              <div className="question-buttons">
                <button type="button" className="btn-primary" onClick={restore}>
                  Заменить
                </button>
                <button type="button" className="btn-secondary" onClick={flow.cancelReplace}>
                  Отмена
                </button>
              </div>
            </div>
          ) : null}
          <textarea
            value={secret}
            placeholder="Приватный ключ..."
            aria-label="Приватный ключ"
            onChange={(event) => setSecret(event.target.value)}
          />
          <StepError text={error} />
          <PrimaryButton
            busy={busy}
            disabled={flow.replaceAsked}
            label="Восстановить"
            busyLabel="Загрузка..."
            onClick={restore}
          />
          <BackButton onClick={() => goTo(flow.accountRestore ? 'email-login' : 'name')} />
        </Step>
      );
      break;
    case 'email-login':
      body = (
        <Step>
          <StepHeading title="Вход через email" explain="Используйте email или имя пользователя" />
          <input
            autoFocus
            value={login}
            placeholder="Email или имя пользователя"
            aria-label="Email или имя пользователя"
            onChange={(event) => setLogin(event.target.value)}
          />
          <input
            type="password"
            value={password}
            placeholder="Пароль"
            aria-label="Пароль"
            onChange={(event) => setPassword(event.target.value)}
            onKeyDown={onEnter(signIn)}
          />
          <StepError text={error} />
          <PrimaryButton busy={busy} label="Войти" busyLabel="Вход..." onClick={signIn} />
          <BackButton onClick={() => goTo('name')} />
        </Step>
      );
      break;
    case 'email-register':
      body = (
        <Step>
          <StepHeading title="Регистрация" explain="Создайте аккаунт с email-адресом" />
          <input
            autoFocus
            type="email"
            value={email}
            placeholder="Email"
            aria-label="Email"
            onChange={(event) => setEmail(event.target.value)}
          />
          <input
            value={username}
            placeholder="Имя пользователя"
            aria-label="Имя пользователя"
            onChange={(event) => setUsername(event.target.value)}
          />
          <input
            type="password"
            value={newPassword}
            placeholder="Пароль (минимум 8 символов)"
            aria-label="Пароль"
            onChange={(event) => setNewPassword(event.target.value)}
            onKeyDown={onEnter(register)}
          />
          <StepError text={error} />
          <PrimaryButton busy={busy} label="Зарегистрироваться" busyLabel="Регистрация..." onClick={register} />
          <BackButton onClick={() => goTo('name')} />
        </Step>
      );
      break;
    case 'totp':
      body = (
        <Step>
          <StepHeading title="Двухфакторная аутентификация" explain="Введите 6-значный код из приложения-аутентификатора" />
          <input
            autoFocus
            className="onboarding-totp"
            value={flow.totpCode}
            maxLength={6}
            placeholder="000000"
            aria-label="Код из приложения-аутентификатора"
            onChange={(event) => flow.setTotpCode(event.target.value)}
            onKeyDown={onEnter(verify)}
          />
          <StepError text={error} />
          <PrimaryButton
            busy={busy}
            disabled={flow.totpCode.length !== 6}
            label="Подтвердить"
            busyLabel="Проверка..."
            onClick={verify}
          />
          <BackButton onClick={() => goTo('email-login')} />
        </Step>
      );
      break;
  }

  return (
    <div className="onboarding-page">
      <div className="onboarding-card">
        <div className="onboarding-brand">
          <BearLogo size={80} />
          <h1>ЛУМОРА</h1>
          <div className="onboarding-tagline">ЗАЩИЩЕННЫЙ МЕССЕНДЖЕР // АНОНИМНОСТЬ И БЕЗОПАСНОСТЬ</div>
        </div>
        {/* Keyed by the step, so each step's fields are new: an input reused from
            the step before keeps no autofocus. */}
        <Fragment key={flow.naming ? 'naming' : step}>{body}</Fragment>
      </div>
    </div>
  );
}
