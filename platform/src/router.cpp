/*
 * Implements path-pattern routing in three stages. add parses each pattern into literal and
 * parameter segments and keeps the routes in registration order. match percent-decodes the request
 * path, keeps the routes whose segment count and literals fit, and picks the most specific one for
 * the method. dispatch turns that Match into a handler call or a 404/405 response, and
 * request.params is filled only on a found match.
 */
#include "router.hpp"

#include <algorithm>
#include <stdexcept>

#include "json_util.hpp"

namespace velmora {

std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> segments;
    // A path that does not start with '/' yields no segments, which match treats as not found.
    if (path.empty() || path.front() != '/') return segments;
    std::size_t start = 1;
    while (true) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            // Takes the text after the last slash, which is empty when the path ends in '/'. So
            // "/a" gives {"a"} and "/" gives {""}.
            segments.emplace_back(path.substr(start));
            break;
        }
        segments.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return segments;
}

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool percent_decode(std::string_view in, std::string& out, bool plus_is_space) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            // An escape needs two characters after '%': for "%4" at the end, i + 2 equals the size
            // and decoding fails.
            if (i + 2 >= in.size()) return false;
            int high = hex_value(in[i + 1]);
            int low = hex_value(in[i + 2]);
            if (high < 0 || low < 0) return false;
            // Because match splits the path before decoding, "%2F" becomes a '/' inside one
            // segment and never adds a segment.
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return true;
}

void Router::add(std::string_view method, std::string_view pattern, Handler handler) {
    if (pattern.empty() || pattern.front() != '/') throw std::invalid_argument("route pattern must start with /");
    Route route;
    route.method = std::string(method);
    route.pattern = std::string(pattern);
    for (auto& text : split_path(pattern)) {
        Segment segment;
        // Needs size > 2, so "{}" and "{x" stay literal segments and a parameter always has a
        // non-empty name.
        if (text.size() > 2 && text.front() == '{' && text.back() == '}') {
            segment.is_param = true;
            segment.text = text.substr(1, text.size() - 2);
        } else {
            segment.text = text;
        }
        route.segments.push_back(std::move(segment));
    }
    // Duplicates are detected by method plus exact pattern text, so "/a/{x}" and "/a/{y}" are both
    // accepted as different routes.
    for (const auto& existing : routes_) {
        if (existing.method == route.method && existing.pattern == route.pattern)
            throw std::invalid_argument("duplicate route " + route.method + " " + route.pattern);
    }
    route.handler = std::move(handler);
    routes_.push_back(std::move(route));
}

Router::Match Router::match(std::string_view method, std::string_view path) const {
    Match result;
    auto raw_segments = split_path(path);
    if (raw_segments.empty()) return result;
    std::vector<std::string> segments(raw_segments.size());
    for (std::size_t i = 0; i < raw_segments.size(); ++i) {
        // A malformed escape in any segment makes the whole path not found.
        if (!percent_decode(raw_segments[i], segments[i], false)) return result;
    }

    // Among the routes whose shape fits, the most specific wins: at the first segment where two
    // candidates differ, a literal beats a parameter ("/event/{id}/delete/" over "/event/{id}/{id2}/").
    const Route* best = nullptr;
    // Only called for routes with equal segment counts, so indexing b by a's positions stays in
    // range.
    auto more_specific = [](const Route& a, const Route& b) {
        for (std::size_t i = 0; i < a.segments.size(); ++i) {
            if (a.segments[i].is_param != b.segments[i].is_param) return !a.segments[i].is_param;
        }
        return false;
    };
    for (const auto& route : routes_) {
        if (route.segments.size() != segments.size()) continue;
        bool fits = true;
        for (std::size_t i = 0; i < segments.size() && fits; ++i) {
            const auto& segment = route.segments[i];
            // A parameter needs a non-empty segment, so "/polls/v1/poll//result/" matches no
            // parameter route.
            fits = segment.is_param ? !segments[i].empty() : segment.text == segments[i];
        }
        if (!fits) continue;
        // A fitting route with another method adds that method to allowed_methods once, even if
        // several routes share it.
        if (route.method != method) {
            if (std::find(result.allowed_methods.begin(), result.allowed_methods.end(), route.method) ==
                result.allowed_methods.end())
                result.allowed_methods.push_back(route.method);
            continue;
        }
        // Equal shapes make more_specific return false, so among equals the route registered first
        // stays the choice.
        if (best == nullptr || more_specific(route, *best)) best = &route;
    }
    if (best == nullptr) {
        // Answers 405 only when the path fits some route under another method; otherwise it
        // answers 404.
        result.outcome = result.allowed_methods.empty() ? Outcome::not_found : Outcome::method_not_allowed;
        return result;
    }
    result.outcome = Outcome::found;
    result.handler = &best->handler;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // Params are keyed by name, so a name used twice in one pattern keeps the later segment's
        // value.
        if (best->segments[i].is_param) result.params[best->segments[i].text] = segments[i];
    }
    return result;
}

Response Router::dispatch(Request& request) const {
    auto found = match(request.method, request.path);
    switch (found.outcome) {
        case Outcome::found:
            request.params = std::move(found.params);
            return (*found.handler)(request);
        case Outcome::method_not_allowed: {
            auto response = detail_response(405, "Method \"" + request.method + "\" not allowed.");
            std::string allow;
            // Joins the methods with ", " in registration order, for example "GET, POST".
            for (const auto& method : found.allowed_methods) allow += (allow.empty() ? "" : ", ") + method;
            response.headers.emplace_back("Allow", allow);
            return response;
        }
        case Outcome::not_found:
            break;
    }
    return detail_response(404, "Not found.");
}

}  // namespace velmora
