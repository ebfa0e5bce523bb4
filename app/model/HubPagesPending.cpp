// The hub pages whose builders are not part of this program yet: each answers an empty page, which
// the hub view shows as its empty state. A page's builder replaces its function here.

#include "app/model/HubBuilder.h"

namespace app {

HubPage HubBuilder::backupsPage(const AppleDataInputs&) const {
    return {};
}
HubPage HubBuilder::messagesPage(const AppleDataInputs&) const {
    return {};
}
HubPage HubBuilder::mailPage(const AppleDataInputs&) const {
    return {};
}
HubPage HubBuilder::installersPage() const {
    return {};
}
HubPage HubBuilder::largeFilesPage(const AppleDataInputs&) const {
    return {};
}

}  // namespace app
