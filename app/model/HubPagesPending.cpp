// The hub pages whose builders are not part of this program yet: each answers an empty page, which
// the hub view shows as its empty state. A page's builder replaces its function here.

#include "app/model/HubBuilder.h"

namespace app {

HubPage HubBuilder::dockerPage(const HubLive&) const {
    return {};
}
HubPage HubBuilder::androidPage() const {
    return {};
}
HubPage HubBuilder::cachesPage() const {
    return {};
}
HubPage HubBuilder::projectsPage() const {
    return {};
}
HubPage HubBuilder::aiModelsPage(const HubLive&) const {
    return {};
}

}  // namespace app
