#pragma once
// The hub and breakdown pages backed by the application's model: the context each page reads and
// acts through, made in the shell, which reaches every feature, and the pages' factories.

#include "app/hubs/HubPageContext.h"

namespace app {

class AppCore;

/// The context of the model's hub and breakdown pages: its features, services and node actions, and
/// the requests bound to the model's own operations.
HubPageContext hubPageContext(AppCore& model);
/// Registers the hub pages whose builders exist with the window's page factories.
void registerHubPages();
/// Registers the three breakdown pages with the window's factories.
void registerBreakdownPages();

}  // namespace app
