// Registration: username and address, then the code that confirms them.
import { computed, ref } from 'vue';
import { register, registerConfirm, registerResend } from '@core/api/auth';
import { navigate } from '@core/app';
import {
  classifyAddress,
  MIN_INVITATION_CODE_LENGTH,
  MIN_USERNAME_LENGTH,
  normalizeCode,
  showsUsernameHint,
  usernameOf,
} from './input';
import { Message, registerCodeMessage, registerMessage } from './errors';
import { deviceId as computeDeviceId, sessionName as computeSessionName } from './device';
import { completeSignIn, isTokenPair } from './session';
import { showToast } from './toast';

export function useRegistration(signal: AbortSignal, onCodeSent: () => void) {
  const usernameField = ref('@');
  const invitationCode = ref('');
  const invitationShown = ref(false);
  const address = ref('');
  const code = ref('');
  const verifyId = ref<string | number | null>(null);
  const codeEntry = ref(false);
  const busy = ref(false);

  const username = computed(() => usernameOf(usernameField.value));
  const hintShown = computed(() => !codeEntry.value && !invitationShown.value && showsUsernameHint(username.value));

  /** Runs one request with the progress bar; the expected failures become toasts. */
  async function withProgress(action: () => Promise<void>, messageOf: (error: unknown) => string | null) {
    busy.value = true;
    try {
      await action();
    } catch (error) {
      const message = messageOf(error);
      if (!message) throw error;
      await showToast(message);
    } finally {
      busy.value = false;
    }
  }

  async function handleSendCode(): Promise<void> {
    const typed = address.value.trim();
    const kind = classifyAddress(typed);
    if (!kind) return showToast(Message.invalidAddress);
    if (username.value.length < MIN_USERNAME_LENGTH) return showToast(Message.shortUsername);
    const invitation = invitationCode.value.trim();
    await withProgress(async () => {
      const response = await register(
        username.value,
        kind === 'email' ? typed : null,
        kind === 'phone' ? typed : null,
        invitation.length >= MIN_INVITATION_CODE_LENGTH ? invitation : null,
        signal,
      );
      if (!response) return;
      verifyId.value = response.data.verify_id;
      code.value = '';
      codeEntry.value = true;
      onCodeSent();
    }, registerMessage);
  }

  async function handleResend(): Promise<void> {
    if (verifyId.value === null) return;
    const current = verifyId.value;
    await withProgress(async () => {
      const response = await registerResend(current, signal);
      if (!response) return;
      verifyId.value = response.data.verify_id;
      onCodeSent();
    }, registerCodeMessage);
  }

  async function handleRegister(): Promise<void> {
    if (verifyId.value === null) return;
    const current = verifyId.value;
    await withProgress(async () => {
      const device = computeDeviceId();
      const response = await registerConfirm(current, normalizeCode(code.value), computeSessionName(device), device, signal);
      if (!response || !isTokenPair(response.data)) return;
      await completeSignIn(response.data, signal);
      navigate('/onboarding', 'root', 'replace');
    }, registerCodeMessage);
  }

  return {
    usernameField,
    invitationCode,
    invitationShown,
    address,
    code,
    codeEntry,
    busy,
    hintShown,
    handleSendCode,
    handleResend,
    handleRegister,
  };
}
