import { toastController } from '@ionic/vue';

export const TOAST_DURATION_MS = 5000;

/** The screens' failure messages: a toast for 5000 ms. */
export async function showToast(message: string): Promise<void> {
  const toast = await toastController.create({ message, duration: TOAST_DURATION_MS, position: 'bottom' });
  await toast.present();
}
