// Endpoint wrappers of the "/auth/v1/" family. The sign-in and registration steps go through the
// unauthenticated client; QR approval, logout, refresh and validation through the general client.
import { generalAPI, publicAPI } from './client';
import { givenFields, send } from './send';

export interface VerifyAnswer {
  verify_id: string | number;
}

export interface TokenPair {
  access: string;
  refresh: string;
}

export function loginEmail(email: string, signal?: AbortSignal) {
  return send<VerifyAnswer>(publicAPI(signal), { method: 'post', url: '/auth/v1/login-email/', data: { data: email } });
}

export function loginEmailConfirm(
  verifyId: string | number,
  verifyToken: string,
  sessionName: string,
  deviceId: string,
  signal?: AbortSignal,
) {
  return send<TokenPair>(publicAPI(signal), {
    method: 'post',
    url: '/auth/v1/login-email/confirm/',
    data: { verify_id: verifyId, verify_token: verifyToken, session_name: sessionName, device_id: deviceId },
  });
}

export function loginPhone(phone: string, signal?: AbortSignal) {
  return send<VerifyAnswer>(publicAPI(signal), { method: 'post', url: '/auth/v1/login-phone/', data: { data: phone } });
}

export function loginPhoneConfirm(
  verifyId: string | number,
  verifyToken: string,
  sessionName: string,
  deviceId: string,
  signal?: AbortSignal,
) {
  return send<TokenPair>(publicAPI(signal), {
    method: 'post',
    url: '/auth/v1/login-phone/confirm/',
    data: { verify_id: verifyId, verify_token: verifyToken, session_name: sessionName, device_id: deviceId },
  });
}

/** Scanner side: approves the QR sign-in of another device. */
export function loginQr(clientId: string, sessionName: string, deviceId: string, signal?: AbortSignal) {
  return send(generalAPI(signal), {
    method: 'post',
    url: '/auth/v1/login-qr/',
    data: { client_id: clientId, session_name: sessionName, device_id: deviceId },
  });
}

export function logout(signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'delete', url: '/auth/v1/logout/' });
}

/** Exactly one of `mainEmail` and `mainPhone` is given; `accessCode` only when the user has one. */
export function register(
  username: string,
  mainEmail: string | null,
  mainPhone: string | null,
  accessCode?: string | null,
  signal?: AbortSignal,
) {
  return send<VerifyAnswer>(publicAPI(signal), {
    method: 'post',
    url: '/auth/v1/register/',
    data: { username, ...givenFields({ main_email: mainEmail, main_phone: mainPhone, access_code: accessCode }) },
  });
}

/** The registration names its session field `session` (the sign-in steps say `session_name`). */
export function registerConfirm(
  verifyId: string | number,
  verifyToken: string,
  session: string,
  deviceId: string,
  signal?: AbortSignal,
) {
  return send<TokenPair>(publicAPI(signal), {
    method: 'post',
    url: '/auth/v1/register/confirm/',
    data: { verify_id: verifyId, verify_token: verifyToken, session, device_id: deviceId },
  });
}

export function registerResend(verifyId: string | number, signal?: AbortSignal) {
  return send<VerifyAnswer>(publicAPI(signal), { method: 'post', url: '/auth/v1/register/resend/', data: { verify_id: verifyId } });
}

/** Used by the token refresh: a 401 on this request ends the refresh instead of starting another. */
export function refreshTokens(refresh: string, signal?: AbortSignal) {
  return send<TokenPair>(generalAPI(signal), {
    method: 'post',
    url: '/auth/v1/token/refresh/',
    data: { refresh },
    skipTokenRefresh: true,
  });
}

export function tokenValidate(signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'get', url: '/auth/v1/token/validate/' });
}
