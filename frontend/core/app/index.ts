// The application core: start-up, the route table and its guard, navigation, menus, the event bus
// and the push-link state.
export { startApp } from './bootstrap';
export { createAppRouter, getRouter } from './router';
export { coreRoutes } from './routes';
export { navigate, handleGoBack, handleOnboardinGoTo, sectionRootOf, type NavDirection, type NavAction } from './navigation';
export { navigationSignal, validateToken } from './guard';
export { eventBus, createEventBus, BusEvent, EVENT_BUS_KEY, type EventBus, type EventHandler } from './eventBus';
export { usePushLink } from './pushLink';
export { startRootChannels } from './rootChannels';
export { locationReportFor, isRestorablePath, type LocationReport } from './location';
export { defaultLanguage, writeStartupDefaults } from './settingsDefaults';
export { defaultAvatar, bundledAvatar, fallBackToBundledAvatar, type AvatarSize } from './avatar';
export { displayName } from './profile';
export { menuSettings, loadMenuSettings } from './menuSettings';
export { t, setLocale, locale } from './i18n';
export { default as BottomMenu } from './BottomMenu.vue';
