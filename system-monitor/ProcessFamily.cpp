#include "system-monitor/ProcessFamily.h"

#include "support/Precondition.h"

namespace system_monitor::ProcessFamilies {

namespace {

struct Row {
    ProcessFamily family;
    const char* name;
    std::vector<std::string> exact;
};

const std::vector<Row>& rows() {
    using F = ProcessFamily;
    static const std::vector<Row> table = {
        {F::launchd, "launchd", {"launchd"}},
        {F::windowServer, "windowServer", {"WindowServer"}},
        {F::spotlight,
         "spotlight",
         {"mds", "mds_stores", "mdsync", "mdbulkimport", "mdwrite", "corespotlightd", "Spotlight",
          "spotlightknowledged"}},
        {F::timeMachine, "timeMachine", {"backupd", "backupd-helper", "TMHelperAgent"}},
        {F::photosLibrary, "photosLibrary", {"photoanalysisd", "photolibraryd", "mediaanalysisd", "cloudphotod"}},
        {F::iCloud, "iCloud", {"cloudd", "bird", "fileproviderd", "clouddocsd", "iCloudNotificationAgent"}},
        {F::backgroundTransfers, "backgroundTransfers", {"nsurlsessiond"}},
        {F::softwareUpdate,
         "softwareUpdate",
         {"softwareupdated", "softwareupdate", "SoftwareUpdateNotificationManager"}},
        {F::malwareProtection, "malwareProtection", {"MRT"}},
        {F::gatekeeper, "gatekeeper", {"syspolicyd"}},
        {F::audio, "audio", {"coreaudiod", "audiomxd"}},
        {F::logging, "logging", {"logd", "logd_helper", "diagnosticd"}},
        {F::diagnostics,
         "diagnostics",
         {"ReportCrash", "SubmitDiagInfo", "spindump", "tailspind", "osanalyticshelper", "analyticsd"}},
        {F::fileEvents, "fileEvents", {"fseventsd"}},
        {F::purgeableSpace, "purgeableSpace", {"deleted", "deleted_helper"}},
        {F::disks,
         "disks",
         {"diskarbitrationd", "diskmanagementd", "apfsd", "fsck_apfs", "diskimagesiod", "diskimagescontroller"}},
        {F::certificates, "certificates", {"trustd", "ocspd"}},
        {F::keychain, "keychain", {"secd", "securityd", "ctkd"}},
        {F::webContent, "webContent", {}},
        {F::virtualMachine,
         "virtualMachine",
         {"com.apple.Virtualization.VirtualMachine", "vmware-vmx", "VBoxHeadless", "prl_vm_app"}},
        {F::siri, "siri", {"assistantd", "siriactionsd", "siriknowledged", "siriinferenced"}},
        {F::suggestions,
         "suggestions",
         {"suggestd", "knowledge-agent", "coreduetd", "duetexpertd", "biomed", "biomesyncd"}},
        {F::appStore, "appStore", {"appstoreagent", "storedownloadd", "storeassetd", "appstored", "commerce"}},
        {F::installer, "installer", {"installd", "system_installd", "installer", "package_script_service"}},
        {F::launchServices, "launchServices", {"lsd"}},
        {F::preferences, "preferences", {"cfprefsd"}},
        {F::location, "location", {"locationd"}},
        {F::bluetooth, "bluetooth", {"bluetoothd", "BTLEServer"}},
        {F::wifi, "wifi", {"airportd", "wifid", "wifip2pd", "wifianalyticsd", "wifivelocityd"}},
        {F::continuity, "continuity", {"sharingd", "rapportd", "useractivityd", "AirPlayXPCHelper", "AirPlayUIAgent"}},
        {F::privacy, "privacy", {"tccd"}},
        {F::video, "video", {"VTDecoderXPCService", "VTEncoderXPCService"}},
        {F::wallpaper, "wallpaper", {}},
        {F::widgets, "widgets", {"chronod"}},
        {F::notifications, "notifications", {"NotificationCenter", "usernoted"}},
        {F::menuBar, "menuBar", {"ControlCenter", "SystemUIServer"}},
        {F::dock, "dock", {"Dock"}},
        {F::loginWindow, "loginWindow", {"loginwindow"}},
        {F::accounts, "accounts", {"opendirectoryd", "accountsd"}},
        {F::simulator,
         "simulator",
         {"launchd_sim", "com.apple.CoreSimulator.CoreSimulatorService", "SimulatorTrampoline"}},
        {F::compiler,
         "compiler",
         {"clang", "clang++", "cc1", "cc1plus", "swift-frontend", "swiftc", "swift-build", "ld", "ld64", "rustc",
          "cargo", "make", "ninja", "cmake"}},
        {F::javaScript, "javaScript", {"node", "bun", "deno"}},
        {F::python, "python", {"Python"}},
        {F::java, "java", {"java"}},
        {F::ollama, "ollama", {"ollama", "ollama_llama_server"}},
    };
    return table;
}

const Row& rowOf(ProcessFamily family) {
    const auto index = static_cast<std::size_t>(family);
    PARDLE_PRECONDITION(index < rows().size());
    return rows()[index];
}

}  // namespace

const std::vector<ProcessFamily>& allCases() {
    static const std::vector<ProcessFamily> cases = [] {
        std::vector<ProcessFamily> all;
        for (const auto& row : rows()) all.push_back(row.family);
        return all;
    }();
    return cases;
}

std::string_view value(ProcessFamily family) {
    return rowOf(family).name;
}

std::optional<ProcessFamily> fromRawValue(std::string_view text) {
    for (const auto& row : rows()) {
        if (text == row.name) return row.family;
    }
    return std::nullopt;
}

const std::vector<std::pair<ProcessFamily, std::vector<std::string>>>& processNames() {
    static const std::vector<std::pair<ProcessFamily, std::vector<std::string>>> names = [] {
        std::vector<std::pair<ProcessFamily, std::vector<std::string>>> all;
        for (const auto& row : rows()) {
            if (!row.exact.empty()) all.emplace_back(row.family, row.exact);
        }
        return all;
    }();
    return names;
}

const std::unordered_map<std::string, ProcessFamily>& byProcessName() {
    static const std::unordered_map<std::string, ProcessFamily> map = [] {
        std::unordered_map<std::string, ProcessFamily> inverse;
        for (const auto& [family, names] : processNames()) {
            for (const auto& name : names) inverse.emplace(name, family);
        }
        return inverse;
    }();
    return map;
}

const std::vector<std::pair<std::string, ProcessFamily>>& namePrefixes() {
    static const std::vector<std::pair<std::string, ProcessFamily>> prefixes = {
        {"mdworker", ProcessFamily::spotlight},
        {"XProtect", ProcessFamily::malwareProtection},
        {"Xprotect", ProcessFamily::malwareProtection},
        {"com.apple.WebKit.", ProcessFamily::webContent},
        {"qemu-system", ProcessFamily::virtualMachine},
        {"Wallpaper", ProcessFamily::wallpaper},
        {"python", ProcessFamily::python},
    };
    return prefixes;
}

std::optional<ProcessFamily> forProcessName(std::string_view name) {
    const auto& exact = byProcessName();
    if (const auto found = exact.find(std::string(name)); found != exact.end()) return found->second;
    for (const auto& [prefix, family] : namePrefixes()) {
        if (name.substr(0, prefix.size()) == prefix) return family;
    }
    return std::nullopt;
}

bool belongsToMacOS(ProcessFamily family) {
    if (family == ProcessFamily::virtualMachine) return false;
    return static_cast<int>(family) <= static_cast<int>(ProcessFamily::accounts);
}

}  // namespace system_monitor::ProcessFamilies
