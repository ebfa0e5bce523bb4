/*
 * Combines the installed view look-up with the model's own data check into one answer, which
 * openPage consults before it changes the section.
 */
#include "app/core/OfferedPages.h"

#include "app/core/AppCore.h"

namespace app {

namespace {

PageViewLookup& lookup() {
    static PageViewLookup installed;
    return installed;
}

}  // namespace

void setPageViewLookup(PageViewLookup installed) {
    lookup() = std::move(installed);
}

bool hasPageView(SidebarItem page) {
    if (page == SidebarItem::overview) return true;
    const auto& installed = lookup();
    return installed && installed(page);
}

bool isPageOffered(const AppCore& model, SidebarItem page) {
    return hasPageView(page) && model.holdsPageData(page);
}

PageFilter offeredPages(const AppCore& model) {
    // Holds the model by reference: the model must outlive the predicate, and each call answers
    // for its state at that moment.
    return [&model](SidebarItem page) { return isPageOffered(model, page); };
}

bool openPage(AppCore& model, SidebarItem page) {
    if (!isPageOffered(model, page)) return false;
    model.setSection(page);
    return true;
}

}  // namespace app
