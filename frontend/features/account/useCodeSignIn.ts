// Sign-in with a one-time code sent to an e-mail address or a phone number.
import { ref } from 'vue';
import { loginEmail, loginEmailConfirm, loginPhone, loginPhoneConfirm } from '@core/api/auth';
import { getUserField, UserField } from '@core/store';
import { log } from '@core/diagnostics';
import { navigate } from '@core/app';
import { classifyAddress, normalizeCode } from './input';
import { confirmMessage, Message, sendCodeMessage } from './errors';
import { completeSignIn, isTokenPair } from './session';
import { showToast } from './toast';

/** How long the log-in button stays busy after the screen moved on. */
export const LOGIN_BUSY_AFTER_MS = 2000;

export function useCodeSignIn(
  identity: () => { deviceId: string; sessionName: string },
  signal: AbortSignal,
  onCodeSent: () => void,
) {
  const address = ref('');
  const code = ref('');
  const verifyId = ref<string | number | null>(null);
  const codeEntry = ref(false);
  const sending = ref(false);
  const loggingIn = ref(false);

  async function handleSendCode(): Promise<void> {
    const typed = address.value.trim();
    const kind = classifyAddress(typed);
    if (!kind) {
      await showToast(Message.enterAddress);
      return;
    }
    sending.value = true;
    try {
      const response = kind === 'email' ? await loginEmail(typed.toLowerCase(), signal) : await loginPhone(typed, signal);
      if (!response) return;
      verifyId.value = response.data.verify_id;
      code.value = '';
      codeEntry.value = true;
      onCodeSent();
    } catch (error) {
      const message = sendCodeMessage(error, kind);
      if (!message) throw error;
      await showToast(message);
    } finally {
      sending.value = false;
    }
  }

  async function handleLogin(): Promise<void> {
    const typed = address.value.trim();
    if (verifyId.value === null) return;
    const confirm = typed.startsWith('+') ? loginPhoneConfirm : typed.includes('@') ? loginEmailConfirm : null;
    if (!confirm) return;
    loggingIn.value = true;
    let movedOn = false;
    try {
      const { deviceId, sessionName } = identity();
      const response = await confirm(verifyId.value, normalizeCode(code.value), sessionName, deviceId, signal);
      // A failed confirmation keeps the user here with the code still typed, rather than bouncing
      // through the route guard back to an empty sign-in screen.
      if (!response || !isTokenPair(response.data)) return;
      await completeSignIn(response.data, signal);
      const onboarded = await getUserField<boolean>(UserField.showedOnboarding);
      log(onboarded, 'Login - showed_onboarding:');
      navigate(onboarded === true ? '/timeline' : '/onboarding', 'root', 'replace');
      movedOn = true;
      setTimeout(() => (loggingIn.value = false), LOGIN_BUSY_AFTER_MS);
    } catch (error) {
      const message = confirmMessage(error);
      if (!message) throw error;
      await showToast(message);
    } finally {
      if (!movedOn) loggingIn.value = false;
    }
  }

  function handleBackToLogin(): void {
    codeEntry.value = false;
    code.value = '';
  }

  return { address, code, codeEntry, sending, loggingIn, handleSendCode, handleLogin, handleBackToLogin };
}
