import { describe, expect, it } from 'vitest';
import { confirmMessage, registerCodeMessage, registerMessage, sendCodeMessage } from './errors';

/** An error as axios raises it for an answer with this status and body. */
const answer = (status: number, data: unknown) => ({ isAxiosError: true, response: { status, data } });

describe('sign-in failure messages', () => {
  it.each([
    ['a general error (e-mail)', answer(404, { detail: 'whatever' }), 'email', 'There are no users with that e-mail address.'],
    ['a general error (phone)', answer(404, { detail: 'whatever' }), 'phone', 'There are no users with that phone number.'],
    ['a non-field error (phone)', answer(400, { non_field_errors: ['x'] }), 'phone', 'There are no users with that phone number.'],
    ['a field error on email', answer(400, { email: ['Enter a valid email address.'] }), 'email', 'Enter a valid email address.'],
    ['a field error on phone', answer(400, { phone: ['Enter a valid phone number.'] }), 'phone', 'Enter a valid phone number.'],
    ['status 500', answer(500, 'oops'), 'email', 'Internal server error. Please try again later.'],
    ['no answer at all', new Error('Network Error'), 'email', null],
  ] as const)('sending a code, %s', (_name, error, kind, message) => {
    expect(sendCodeMessage(error, kind)).toBe(message);
  });

  it.each([
    [answer(400, { detail: 'Code is wrong', ERR_CODE: 'BODY_NOT_VALID' }), 'Incorrect validation code.'],
    [answer(404, { detail: 'Unknown verification' }), 'Incorrect validation code.'],
    [answer(500, {}), 'Internal server error. Please try again later.'],
  ])('confirming, %o shows %j', (error, message) => {
    expect(confirmMessage(error)).toBe(message);
  });
});

describe('registration failure messages', () => {
  it.each([
    [answer(400, { email: ['This address is already registered.'], non_field_errors: ['x'] }), 'This address is already registered.'],
    [answer(400, { non_field_errors: ['Give main_email or main_phone.'] }), 'Give main_email or main_phone.'],
    [answer(400, { username: ['A user with that username already exists.'] }), 'A user with that username already exists.'],
    [answer(500, {}), 'Internal server error. Please try again later.'],
  ])('register: %o shows %j', (error, message) => {
    expect(registerMessage(error)).toBe(message);
  });

  it.each([
    [answer(400, { detail: 'Invalid code', ERR_CODE: 'BODY_NOT_VALID' }), 'Invalid code. Please try again.'],
    [answer(500, {}), 'Internal server error. Please try again later.'],
  ])('resend/confirm: %o shows %j', (error, message) => {
    expect(registerCodeMessage(error)).toBe(message);
  });
});
