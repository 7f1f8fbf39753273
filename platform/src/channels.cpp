// The token channels of the platform. Families publish on them by name; "qr-login" belongs to
// the auth family, which defines it with its own opening behaviour.
#include "families.hpp"

namespace velmora {

void register_channels(Routes& routes) {
    for (const char* name : {"counters", "call-intent", "messages", "comments", "new-feed-posts", "new-blog-posts",
                             "new-moments", "new-timeline-items"}) {
        routes.services.hub.define(name, ChannelSpec{true, {}});
    }
}

}  // namespace velmora
