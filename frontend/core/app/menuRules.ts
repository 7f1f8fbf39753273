// Which routes hide the side menu. The onboarding pages count as "Onboarding" (their names begin with
// "Onb"): a newcomer walking through them has no menu to open.
const MENU_HIDDEN_ROUTES = new Set(['Login', 'Register', 'Onboarding', 'Splash', 'Call', 'Chat']);

export function isSideMenuHidden(routeName: unknown): boolean {
  const name = typeof routeName === 'string' ? routeName : '';
  return MENU_HIDDEN_ROUTES.has(name) || name.startsWith('Onb');
}
