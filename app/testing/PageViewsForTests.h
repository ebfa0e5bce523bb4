#pragma once
// A plain view registered for each of some pages while a test runs (every page by default), and
// removed again after it, so that those pages are offered as far as views go.

#include <QLabel>
#include <set>

#include "app/core/ViewFactories.h"

namespace app::testing {

struct RegisteredPageViews {
    std::set<SidebarItem> pages;

    explicit RegisteredPageViews(std::set<SidebarItem> withViews = {allSidebarItems.begin(), allSidebarItems.end()})
        : pages(std::move(withViews)) {
        for (auto page : pages) {
            viewFactories().pages[page] = [page](AppCore&, QWidget* parent) {
                auto* view = new QLabel(QString::fromUtf8(title(page).data(), qsizetype(title(page).size())), parent);
                view->setObjectName(QStringLiteral("pageView"));
                return view;
            };
        }
    }
    ~RegisteredPageViews() {
        for (auto page : pages) viewFactories().pages.erase(page);
    }
    RegisteredPageViews(const RegisteredPageViews&) = delete;
    RegisteredPageViews& operator=(const RegisteredPageViews&) = delete;
};

}  // namespace app::testing
