import { computed, onUnmounted, ref } from 'vue';

export const RESEND_SECONDS = 30;

/** The resend button's 30-second countdown: disabled while it runs, " (Ns) " after the label. */
export function useResendCountdown(seconds = RESEND_SECONDS) {
  const remaining = ref(0);
  let timer: ReturnType<typeof setInterval> | undefined;

  function stop(): void {
    clearInterval(timer);
    timer = undefined;
  }

  function restart(): void {
    stop();
    remaining.value = seconds;
    timer = setInterval(() => {
      remaining.value -= 1;
      if (remaining.value <= 0) {
        remaining.value = 0;
        stop();
      }
    }, 1000);
  }

  onUnmounted(stop);

  const canResend = computed(() => remaining.value === 0);
  const suffix = computed(() => (remaining.value > 0 ? ` (${remaining.value}s) ` : ''));
  return { remaining, canResend, suffix, restart, stop };
}
