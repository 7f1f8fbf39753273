// Pure rules of the sign-in and registration fields.

export type AddressKind = 'email' | 'phone';

/** "@" anywhere: an e-mail address; "+" and then at least ten digits only: a phone number. */
export function classifyAddress(text: string): AddressKind | null {
  if (text.includes('@')) return 'email';
  if (/^\+\d{10,}$/.test(text)) return 'phone';
  return null;
}

/** Codes are sent without surrounding blanks and in capitals. */
export function normalizeCode(text: string): string {
  return text.trim().toUpperCase();
}

/**
 * The registration username field always shows one leading "@"; blanks become "_" and letters are
 * lower case.
 */
export function normalizeUsernameField(text: string): string {
  return `@${text.replace(/^@+/, '').replace(/\s/g, '_').toLowerCase()}`;
}

/** The username sent: the field's text after the "@". */
export function usernameOf(field: string): string {
  return field.replace(/^@+/, '');
}

export const MIN_USERNAME_LENGTH = 3;
export const MIN_INVITATION_CODE_LENGTH = 3;

/** The hint under the username while it has 1 to 3 characters. */
export function showsUsernameHint(username: string): boolean {
  return username.length >= 1 && username.length <= MIN_USERNAME_LENGTH;
}
