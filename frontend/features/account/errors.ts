// Turns the platform's error answers into the sign-in and registration screens' messages.
import type { AddressKind } from './input';

export const Message = {
  noUserEmail: 'There are no users with that e-mail address.',
  noUserPhone: 'There are no users with that phone number.',
  incorrectCode: 'Incorrect validation code.',
  serverError: 'Internal server error. Please try again later.',
  enterAddress: 'Enter your e-mail or phone number.',
  invalidAddress: 'Invalid phone or E-mail.',
  shortUsername: 'Username must be at least 3 characters.',
  invalidCode: 'Invalid code. Please try again.',
} as const;

interface ErrorAnswer {
  status?: number;
  body: Record<string, unknown>;
}

function answerOf(error: unknown): ErrorAnswer | null {
  const response = (error as { response?: { status?: number; data?: unknown } })?.response;
  if (!response) return null;
  const body = response.data && typeof response.data === 'object' ? (response.data as Record<string, unknown>) : {};
  return { status: response.status, body };
}

/** The first text of a field's error list (or the field's text itself). */
function fieldText(body: Record<string, unknown>, field: string): string | null {
  const value = body[field];
  if (Array.isArray(value)) return typeof value[0] === 'string' ? value[0] : null;
  return typeof value === 'string' ? value : null;
}

/** A general error: `detail`, or the first of `non_field_errors`. */
function generalText(body: Record<string, unknown>): string | null {
  return fieldText(body, 'detail') ?? fieldText(body, 'non_field_errors');
}

/** Texts of the failure table; null when the error is not one the screen expects. */
export function sendCodeMessage(error: unknown, kind: AddressKind): string | null {
  const answer = answerOf(error);
  if (!answer) return null;
  if (answer.status === 500) return Message.serverError;
  const fieldMessage = fieldText(answer.body, kind);
  if (fieldMessage) return fieldMessage;
  if (generalText(answer.body)) return kind === 'email' ? Message.noUserEmail : Message.noUserPhone;
  return null;
}

export function confirmMessage(error: unknown): string | null {
  const answer = answerOf(error);
  if (!answer) return null;
  if (answer.status === 500) return Message.serverError;
  if (answer.body.ERR_CODE === 'BODY_NOT_VALID' || generalText(answer.body)) return Message.incorrectCode;
  return null;
}

/**
 * The registration request: the server's `email` error, else the first general error. A rejection
 * on any other field (a taken username, a phone number) is shown too: the user must learn why.
 */
export function registerMessage(error: unknown): string | null {
  const answer = answerOf(error);
  if (!answer) return null;
  if (answer.status === 500) return Message.serverError;
  const email = fieldText(answer.body, 'email');
  if (email) return email;
  const general = generalText(answer.body);
  if (general) return general;
  for (const field of Object.keys(answer.body)) {
    const text = fieldText(answer.body, field);
    if (text && field !== 'ERR_CODE') return text;
  }
  return null;
}

/** Registration resend and confirmation. */
export function registerCodeMessage(error: unknown): string | null {
  const answer = answerOf(error);
  if (!answer) return null;
  if (answer.status === 500) return Message.serverError;
  if (answer.body.ERR_CODE === 'BODY_NOT_VALID') return Message.invalidCode;
  return generalText(answer.body);
}
