/*
 * Checks how Router matches paths, dispatches requests and validates patterns, using a fixed route
 * table. RouterTable registers eight routes whose handlers return their own pattern as the
 * response body, so a dispatched request shows which route answered. Each RouteCase gives a method
 * and a path, the expected outcome, that pattern, and the path parameters that dispatch must write
 * into the request. Three plain tests cover the 405 Allow list, the refused patterns and
 * split_path.
 */
#include <gtest/gtest.h>

#include "router.hpp"
#include "support/case_name.hpp"

namespace velmora {
namespace {

// handler and params are left empty for cases whose outcome is not found.
struct RouteCase {
    const char* name;
    const char* method;
    const char* path;
    Router::Outcome outcome;
    const char* handler;  // which route answered
    std::map<std::string, std::string> params;
    friend void PrintTo(const RouteCase& test, std::ostream* os) { *os << test.name; }
};

class RouterTable : public ::testing::TestWithParam<RouteCase> {
protected:
    void SetUp() override {
        // Each handler captures its pattern, a string literal, and returns it as the body. That
        // body identifies the route that answered.
        auto add = [this](const char* method, const char* pattern) {
            router_.add(method, pattern, [pattern](Request&) {
                Response response;
                response.body = pattern;
                return response;
            });
        };
        // The table is built to overlap: the two event routes share a path under different
        // methods, "sessions/v1/all/" has the same shape as "{session_id}", and upload/batch has
        // no trailing slash.
        add("GET", "/api-general/chats/v1/chat/{chat_id}/");
        add("GET", "/api-general/events/v1/event/{event_id}/{id2}/");
        add("DELETE", "/api-general/events/v1/event/{event_id}/delete/");
        add("GET", "/api-general/sessions/v1/all/");
        add("DELETE", "/api-general/sessions/v1/all/clear/");
        add("PUT", "/api-general/sessions/v1/{session_id}/rename/");
        add("POST", "/api-sfs/v1/file/upload/batch");
        add("POST", "/api-sfs/v1/app-media/upload-chunks/");
    }
    Router router_;
};

TEST_P(RouterTable, MatchesAsExpected) {
    const auto& c = GetParam();
    // match is checked first. dispatch then runs on a fresh Request, because dispatch is what
    // fills request.params.
    auto match = router_.match(c.method, c.path);
    ASSERT_EQ(match.outcome, c.outcome);
    if (c.outcome != Router::Outcome::found) return;
    Request request;
    request.method = c.method;
    request.path = c.path;
    EXPECT_EQ(router_.dispatch(request).body, c.handler);
    EXPECT_EQ(request.params, c.params);
}

using O = Router::Outcome;
// Percent escapes are decoded to raw bytes in params, and a bad escape or an empty segment gives
// not_found. The same event path goes to the "delete" literal for DELETE and to the two-parameter
// route for GET, where "delete" is bound as id2. A literal "all" in one route does not block
// {session_id} in another. A path known only for other methods gives method_not_allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouterTable,
    ::testing::Values(
        RouteCase{"param", "GET", "/api-general/chats/v1/chat/42/", O::found, "/api-general/chats/v1/chat/{chat_id}/",
                  {{"chat_id", "42"}}},
        RouteCase{"percent_decoded_param", "GET", "/api-general/chats/v1/chat/caf%C3%A9/", O::found,
                  "/api-general/chats/v1/chat/{chat_id}/", {{"chat_id", "caf\xC3\xA9"}}},
        RouteCase{"missing_trailing_slash", "GET", "/api-general/chats/v1/chat/42", O::not_found, "", {}},
        RouteCase{"extra_trailing_slash", "POST", "/api-sfs/v1/file/upload/batch/", O::not_found, "", {}},
        RouteCase{"exact_without_slash", "POST", "/api-sfs/v1/file/upload/batch", O::found,
                  "/api-sfs/v1/file/upload/batch", {}},
        RouteCase{"exact_with_slash", "POST", "/api-sfs/v1/app-media/upload-chunks/", O::found,
                  "/api-sfs/v1/app-media/upload-chunks/", {}},
        RouteCase{"empty_param", "GET", "/api-general/chats/v1/chat//", O::not_found, "", {}},
        RouteCase{"literal_beats_param", "DELETE", "/api-general/events/v1/event/7/delete/", O::found,
                  "/api-general/events/v1/event/{event_id}/delete/", {{"event_id", "7"}}},
        RouteCase{"two_params", "GET", "/api-general/events/v1/event/7/delete/", O::found,
                  "/api-general/events/v1/event/{event_id}/{id2}/", {{"event_id", "7"}, {"id2", "delete"}}},
        RouteCase{"literal_before_param_route", "DELETE", "/api-general/sessions/v1/all/clear/", O::found,
                  "/api-general/sessions/v1/all/clear/", {}},
        RouteCase{"param_route_beside_literal", "PUT", "/api-general/sessions/v1/all/rename/", O::found,
                  "/api-general/sessions/v1/{session_id}/rename/", {{"session_id", "all"}}},
        RouteCase{"wrong_method", "POST", "/api-general/sessions/v1/all/", O::method_not_allowed, "", {}},
        RouteCase{"unknown", "GET", "/api-general/nothing/", O::not_found, "", {}},
        RouteCase{"bad_escape", "GET", "/api-general/chats/v1/chat/%zz/", O::not_found, "", {}},
        RouteCase{"relative", "GET", "api-general/sessions/v1/all/", O::not_found, "", {}}),
    testing::CaseName());

// The 405 answer carries a single header, whose value lists the path's methods in the order they
// were registered.
TEST(Router, MethodNotAllowedListsTheMethodsOfThePath) {
    Router router;
    router.add("GET", "/a/", [](Request&) { return Response{}; });
    router.add("DELETE", "/a/", [](Request&) { return Response{}; });
    Request request;
    request.method = "POST";
    request.path = "/a/";
    auto response = router.dispatch(request);
    EXPECT_EQ(response.status, 405);
    ASSERT_EQ(response.headers.size(), 1u);
    EXPECT_EQ(response.headers[0].second, "GET, DELETE");
}

// Registering the same method and pattern twice throws std::invalid_argument, and so does a
// pattern without a leading slash.
TEST(Router, RejectsDuplicateAndRelativePatterns) {
    Router router;
    router.add("GET", "/a/{id}/", [](Request&) { return Response{}; });
    EXPECT_THROW(router.add("GET", "/a/{id}/", [](Request&) { return Response{}; }), std::invalid_argument);
    EXPECT_THROW(router.add("GET", "a/", [](Request&) { return Response{}; }), std::invalid_argument);
}

// A trailing slash produces an empty last segment. That segment is how "/a/b/" and "/a/b" end up
// matching different routes.
TEST(Router, SplitPathKeepsTrailingSlash) {
    EXPECT_EQ(split_path("/a/b/"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(split_path("/a/b"), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace velmora
