// What the root view does when it is mounted: channels, settings defaults, counters, debug console,
// and following push-notification links.
import { nextTick, onMounted, ref, watch } from 'vue';
import { attachDebugConsole, log } from '../diagnostics';
import { FLAG_TRUE, getSetting, Setting } from '../store';
import { useCounters } from '../socket';
import { usePushLink } from './pushLink';
import { navigate } from './navigation';
import { writeStartupDefaults } from './settingsDefaults';
import { startRootChannels } from './rootChannels';

export function useRootView() {
  const debugMode = ref(false);
  const debugConsole = ref<HTMLElement | null>(null);
  const counters = useCounters();
  const pushLink = usePushLink();

  watch(
    () => pushLink.pnLink,
    (link) => {
      if (!link) return;
      pushLink.clearPnLink();
      navigate(link, 'root', 'replace');
    },
  );

  onMounted(async () => {
    void startRootChannels();
    await writeStartupDefaults();
    await counters.applyCounters().catch((error: unknown) => log(error, 'App - getCounters() error:'));
    debugMode.value = (await getSetting(Setting.debugMode)) === FLAG_TRUE;
    if (debugMode.value) {
      await nextTick();
      if (debugConsole.value) attachDebugConsole(debugConsole.value);
    }
    log('App - call kit registration skipped: the platform is "web"');
  });

  return { debugMode, debugConsole };
}
