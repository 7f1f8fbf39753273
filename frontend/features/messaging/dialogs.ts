// The small dialogs every messaging screen uses: the confirmation alert, toasts, action sheets.
import { actionSheetController, alertController, toastController } from '@ionic/vue';

/** Header "Action confirmation"; yes only when the confirming button was pressed. */
export async function confirmAction(message: string, confirmText = 'Confirm'): Promise<boolean> {
  const alert = await alertController.create({
    header: 'Action confirmation',
    message,
    buttons: [
      { text: 'Cancel', role: 'cancel' },
      { text: confirmText, role: 'confirm' },
    ],
  });
  await alert.present();
  const { role } = await alert.onDidDismiss();
  return role === 'confirm';
}

export const TOAST_DURATION_MS = 5000;

export async function showToast(message: string, options: { positionAnchor?: HTMLElement } = {}): Promise<void> {
  const toast = await toastController.create({
    message,
    duration: TOAST_DURATION_MS,
    position: 'bottom',
    positionAnchor: options.positionAnchor,
  });
  await toast.present();
}

/**
 * An action sheet of ids with their texts. "cancel" gets the cancel role (the toolkit shows it apart
 * at the end). Resolves to the chosen id, or null when dismissed.
 */
export async function chooseAction<A extends string>(
  header: string,
  actions: readonly A[],
  texts: Record<A, string>,
  destructive: readonly A[] = [],
): Promise<A | null> {
  const sheet = await actionSheetController.create({
    header,
    buttons: actions.map((action) => ({
      text: texts[action],
      role: action === 'cancel' ? 'cancel' : destructive.includes(action) ? 'destructive' : undefined,
      data: action,
      htmlAttributes: { 'data-action': action },
    })),
  });
  await sheet.present();
  const { data, role } = await sheet.onDidDismiss<A>();
  if (role === 'cancel' || role === 'backdrop' || !data) return null;
  return data === ('cancel' as A) ? null : data;
}
