// "/auth/v1/": sign-in with one-time codes, registration, QR sign-in, token refresh and
// validation, logout; the "qr-login" channel; the control route that expires access tokens.
#include "families.hpp"
#include "json_util.hpp"
#include "users.hpp"

namespace velmora {

namespace {

// Every call into the code store passes one of these purposes, keeping login codes and
// registration codes apart.
constexpr std::string_view kLoginPurpose = "login";
constexpr std::string_view kRegisterPurpose = "register";

// Any check result not named below, such as a wrong code, gets the generic "Incorrect" text.
HttpError code_rejected(CodeCheck check) {
    std::string_view text = "Incorrect validation code.";
    if (check == CodeCheck::expired) text = "The validation code has expired. Request a new one.";
    if (check == CodeCheck::too_many_attempts) text = "Too many wrong attempts. Request a new code.";
    if (check == CodeCheck::unknown) text = "The validation code is invalid or already used.";
    // Clients recognise a rejected code by ERR_CODE.
    return HttpError(400, json{{"detail", text}, {"ERR_CODE", "BODY_NOT_VALID"}});
}

Response token_pair_response(const TokenPair& pair) {
    return json_response(200, json{{"access", pair.access}, {"refresh", pair.refresh}});
}

// POST login-email/ and login-phone/: {data} -> {verify_id}
Response send_login_code(Services& services, Request& request, bool by_email) {
    // The address is looked up before a code is issued, so unknown addresses get a 404 and no code
    // is created.
    FieldReader fields(request);
    auto address = fields.required_text("data", 254);
    fields.finish();
    std::optional<std::int64_t> user_id;
    if (by_email) {
        address = lower_ascii(address);
        if (!valid_email(address)) throw field_error(400, "email", "Enter a valid email address.");
        user_id = find_user_by_email(services.db, address);
        if (!user_id) throw detail_error(404, "There are no users with that e-mail address.");
    } else {
        if (!valid_phone(address)) throw field_error(400, "phone", "Enter a valid phone number.");
        user_id = find_user_by_phone(services.db, address);
        if (!user_id) throw detail_error(404, "There are no users with that phone number.");
    }
    // The code is bound to the address and to the found user id, which confirm_login later
    // requires.
    auto verify_id = services.codes.issue(kLoginPurpose, address, user_id);
    return json_response(200, json{{"verify_id", verify_id}});
}

struct SessionFields {
    std::string verify_id;
    std::string code;
    SessionInfo session;
};

// Login passes "session_name" and registration passes "session" as the session-name field. The ip
// comes from the connection, never from the body.
SessionFields read_confirmation(const Request& request, const char* session_field) {
    FieldReader fields(request);
    SessionFields out;
    out.verify_id = fields.required_text("verify_id", 100);
    out.code = fields.required_text("verify_token", 32);
    out.session.name = fields.required_text(session_field, 300, true);
    out.session.device_id = fields.required_text("device_id", 300, true);
    fields.finish();
    out.session.ip = request.remote_address;
    return out;
}

// POST login-email/confirm/ and login-phone/confirm/:
// {verify_id, verify_token, session_name, device_id} -> {access, refresh}
Response confirm_login(Services& services, Request& request) {
    auto confirmation = read_confirmation(request, "session_name");
    PendingCode pending;
    auto check = services.codes.consume(confirmation.verify_id, kLoginPurpose, confirmation.code, &pending);
    // A code that checks out but carries no user id is also refused, with the generic "Incorrect"
    // text.
    if (check != CodeCheck::ok || !pending.user_id) throw code_rejected(check);
    return token_pair_response(services.tokens.start_session(*pending.user_id, confirmation.session));
}

// POST register/: {username, main_email | main_phone, access_code?} -> {verify_id}
Response register_user(Services& services, Request& request) {
    // Format errors are gathered and reported first. Only input that passes them reaches the
    // uniqueness queries against the database, which are reported by the second finish.
    FieldReader fields(request);
    auto username = fields.required_text("username", 32);
    auto email = fields.optional_text("main_email", 254);
    auto phone = fields.optional_text("main_phone", 20);
    auto access_code = fields.optional_text("access_code", 100);
    // The username format is checked only while no error is recorded yet, so a missing username is
    // not reported twice.
    if (fields.ok() && !valid_username(username))
        fields.add_error("username", "Use 3 to 32 lower-case letters, digits, \"_\", \".\" or \"-\".");
    if (email) *email = lower_ascii(*email);
    if (email && !valid_email(*email)) fields.add_error("email", "Enter a valid email address.");
    if (phone && !valid_phone(*phone)) fields.add_error("phone", "Enter a valid phone number.");
    // The "neither given" error is raised only while no other error is recorded. The "both given"
    // error is added in any case.
    if (fields.ok() && !email && !phone) fields.add_error("non_field_errors", "Give main_email or main_phone.");
    if (email && phone) fields.add_error("non_field_errors", "Give main_email or main_phone, not both.");
    fields.finish();
    if (find_user_by_username(services.db, username))
        fields.add_error("username", "A user with that username already exists.");
    if (email && find_user_by_email(services.db, *email))
        fields.add_error("email", "User with this email already exists.");
    if (phone && find_user_by_phone(services.db, *phone))
        fields.add_error("phone", "User with this phone number already exists.");
    fields.finish();

    json payload{{"username", username}};
    if (email) payload["main_email"] = *email;
    if (phone) payload["main_phone"] = *phone;
    if (access_code) payload["access_code"] = *access_code;
    // The code goes to the email when one is given, otherwise to the phone. No user exists yet, so
    // the user id is empty and the payload carries the registration data until confirmation.
    auto verify_id = services.codes.issue(kRegisterPurpose, email ? *email : *phone, std::nullopt, payload);
    return json_response(200, json{{"verify_id", verify_id}});
}

// POST register/resend/: {verify_id} -> {verify_id} (the old code stops working)
Response resend_registration(Services& services, Request& request) {
    FieldReader fields(request);
    auto verify_id = fields.required_text("verify_id", 100);
    fields.finish();
    // An empty result means no registration code is known under this verify_id, and that is
    // answered like an unknown code.
    auto fresh = services.codes.reissue(verify_id, kRegisterPurpose);
    if (!fresh) throw code_rejected(CodeCheck::unknown);
    return json_response(200, json{{"verify_id", *fresh}});
}

// POST register/confirm/: {verify_id, verify_token, session, device_id} -> {access, refresh}
Response confirm_registration(Services& services, Request& request) {
    auto confirmation = read_confirmation(request, "session");
    // Consuming the code, creating the user and starting the session share this transaction, so
    // they are committed together at the end.
    Database::Transaction transaction(services.db);
    PendingCode pending;
    auto check = services.codes.consume(confirmation.verify_id, kRegisterPurpose, confirmation.code, &pending);
    if (check != CodeCheck::ok) {
        transaction.commit();  // keeps the counted attempt
        throw code_rejected(check);
    }
    NewUser user;
    // These payload keys are the ones register_user wrote, present only for the fields that were
    // given.
    user.username = pending.payload.value("username", "");
    if (pending.payload.contains("main_email")) user.main_email = pending.payload["main_email"].get<std::string>();
    if (pending.payload.contains("main_phone")) user.main_phone = pending.payload["main_phone"].get<std::string>();
    if (pending.payload.contains("access_code")) user.access_code = pending.payload["access_code"].get<std::string>();
    // Somebody may have taken the name or address since the code was sent.
    if (find_user_by_username(services.db, user.username))
        throw field_error(400, "username", "A user with that username already exists.");
    // Registration holds only one of email or phone, so the error names whichever field the
    // payload carried.
    if ((user.main_email && find_user_by_email(services.db, *user.main_email)) ||
        (user.main_phone && find_user_by_phone(services.db, *user.main_phone)))
        throw field_error(400, user.main_email ? "email" : "phone", "This address is already registered.");
    auto user_id = create_user(services.db, user, services.tokens.now());
    auto pair = services.tokens.start_session(user_id, confirmation.session);
    transaction.commit();
    return token_pair_response(pair);
}

// POST login-qr/ (signed in): {client_id, session_name, device_id} -> signs the waiting client in
Response approve_qr_login(Services& services, Request& request) {
    // A signed-in device approves a waiting QR client. The new session belongs to the approving
    // user, and its tokens go to the waiting client over the qr-login channel, not into this
    // response.
    auto principal = require_user(services, request);
    FieldReader fields(request);
    auto client_id = fields.required_text("client_id", 100);
    SessionInfo session;
    session.name = fields.required_text("session_name", 300, true);
    session.device_id = fields.required_text("device_id", 300, true);
    fields.finish();
    if (!services.hub.has_client(client_id)) throw detail_error(404, "QR code is invalid or expired.");
    auto pair = services.tokens.start_session(principal.user_id, session);
    json tokens{{"refresh", pair.refresh}, {"access", pair.access}};
    // forget=true removes the client id after this send, so one QR code can sign in only once.
    if (!services.hub.send_to_client(client_id, tokens.dump(), true)) {
        // The waiting client went away between the check and now.
        services.tokens.end_session(pair.session_id);
        throw detail_error(404, "QR code is invalid or expired.");
    }
    return detail_response(200, "Login request was successful.");
}

// POST token/refresh/: {refresh} -> {access, refresh}; the old refresh token stops working
Response refresh_tokens(Services& services, Request& request) {
    FieldReader fields(request);
    // 512 matches the length limit that rotate itself enforces.
    auto refresh = fields.required_text("refresh", 512);
    fields.finish();
    auto pair = services.tokens.rotate(refresh);
    // Every rotation failure, whether an unknown, expired or ended-session token, gets the same
    // 401.
    if (!pair) throw detail_error(401, "Token is invalid or expired");
    return token_pair_response(*pair);
}

}  // namespace

void register_auth_routes(Routes& routes) {
    auto& services = routes.services;

    // qr-login needs no token. On open, each connection is registered as a client, and its id is
    // sent as the first message.
    services.hub.define("qr-login", ChannelSpec{false, [](ChannelHub& hub, const std::shared_ptr<ChannelSubscriber>& client) {
                                                    // The client shows this id in its QR code.
                                                    auto client_id = hub.add_client(client);
                                                    // An empty id means the connection left the hub
                                                    // before registration, so nothing is sent.
                                                    if (!client_id.empty())
                                                        client->send(std::make_shared<const std::string>(client_id));
                                                }});

    ServiceRoutes route(routes);
    route("POST", "/auth/v1/login-email/", [](Services& s, Request& r) { return send_login_code(s, r, true); });
    route("POST", "/auth/v1/login-phone/", [](Services& s, Request& r) { return send_login_code(s, r, false); });
    route("POST", "/auth/v1/login-email/confirm/", confirm_login);
    route("POST", "/auth/v1/login-phone/confirm/", confirm_login);
    route("POST", "/auth/v1/login-qr/", approve_qr_login);
    route("POST", "/auth/v1/register/", register_user);
    route("POST", "/auth/v1/register/resend/", resend_registration);
    route("POST", "/auth/v1/register/confirm/", confirm_registration);
    route("POST", "/auth/v1/token/refresh/", refresh_tokens);
    route("GET", "/auth/v1/token/validate/", [](Services& s, Request& r) {
        auto principal = require_user(s, r);
        return json_response(200, json{{"detail", "Token is valid."}, {"username", principal.username}});
    });
    route("DELETE", "/auth/v1/logout/", [](Services& s, Request& r) {
        auto principal = require_user(s, r);
        // The tokens are ended first, then the session's open channel connections are closed, so
        // they cannot keep receiving messages.
        s.tokens.end_session(principal.session_id);
        s.hub.close_session(principal.session_id);
        return detail_response(200, "Successfully logged out.");
    });

    // The lookup and the token expiry run under app_mutex. The username comes from the path
    // parameter.
    routes.control.add("POST", "/control/expire-access/{username}", [&services](Request& request) {
        std::lock_guard lock(services.app_mutex);
        auto user_id = find_user_by_username(services.db, request.params["username"]);
        if (!user_id) return detail_response(404, "Unknown user.");
        services.tokens.expire_access_tokens(*user_id);
        return detail_response(200, "Access tokens expired.");
    });
}

}  // namespace velmora
