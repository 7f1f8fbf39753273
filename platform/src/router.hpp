#pragma once
// Routing as a free function of the request: method + path pattern -> handler.
// Patterns are literal segments and `{name}` parameters; a trailing "/" is significant, so
// "/a/" and "/a" are different routes.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "http_types.hpp"

namespace velmora {

using Handler = std::function<Response(Request&)>;

class Router {
public:
    void add(std::string_view method, std::string_view pattern, Handler handler);

    enum class Outcome { found, not_found, method_not_allowed };
    struct Match {
        Outcome outcome = Outcome::not_found;
        const Handler* handler = nullptr;
        std::map<std::string, std::string> params;
        std::vector<std::string> allowed_methods;  // for 405 answers and CORS preflight
    };
    Match match(std::string_view method, std::string_view path) const;

    // Routes the request: fills its params and calls the handler, or answers 404/405.
    Response dispatch(Request& request) const;

    std::size_t size() const { return routes_.size(); }

private:
    struct Segment {
        std::string text;
        bool is_param = false;
    };
    struct Route {
        std::string method;
        std::string pattern;
        std::vector<Segment> segments;
        Handler handler;
    };
    std::vector<Route> routes_;
};

// "/a/b/" -> {"a", "b", ""}; the empty last segment keeps the trailing slash significant.
std::vector<std::string> split_path(std::string_view path);
// Percent-decoding of one path segment or query component; false on a malformed escape.
bool percent_decode(std::string_view in, std::string& out, bool plus_is_space);

}  // namespace velmora
