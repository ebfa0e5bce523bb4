/*
 * Turns the explanation state of one item into plain values that a widget can show, without
 * touching a widget. bestGuessView does the deciding: availability can hide the section at once,
 * then the entry stored under the item's path picks the introduction, the draft, the failure or
 * the finished guess. The functions around it supply the button, the labels, the size comparison
 * and the date text. Nothing is kept between calls except in BestGuessAnnouncement, which
 * remembers the last value it was given.
 */
#include "app/inspector/BestGuessPresenter.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <variant>

#include "app/core/ScanDocument.h"
#include "app/inspector/ExplainRequests.h"
#include "support/Translation.h"

namespace app {

namespace {

using Availability = ExplainingState::Availability;
using Content = BestGuessView::Content;
using support::trText;

// The button works only with a document and no explanation in progress. The help text looks at
// `busy` alone, so a button disabled for want of a document keeps the ordinary help.
BestGuessButton explainButton(std::string title, bool busy, bool hasDocument) {
    return BestGuessButton{std::move(title), !busy && hasDocument,
                           busy ? trText("Inspector", "The local model is writing about another item")
                                : trText("Inspector", "Ask the local model on this computer what this probably is")};
}

}  // namespace

// Parts come out in the order the section shows them. A hidden view gives no lines even if other
// fields are filled. footerHelp is left out, so comparing lines doesn't reveal a change in it.
std::vector<std::string> BestGuessView::lines() const {
    std::vector<std::string> out;
    if (!visible) return out;
    if (content == Content::writing) out.emplace_back("Writing\u2026");
    if (!note.empty()) out.push_back(note);
    if (!summary.empty()) out.push_back(summary + " (medium)");
    if (!details.empty()) out.push_back(details + " (secondary)");
    for (const auto& [label, value] : rows) out.push_back(label + ": " + value);
    if (button)
        out.push_back("<" + button->title + ">" + (button->enabled ? "" : " disabled") +
                      (button->help.empty() ? "" : " ? " + button->help));
    for (const auto& line : footer) out.push_back("footer: " + line);
    return out;
}

// The revision is compared before the node is used, because an identifier has meaning only in the
// tree it came from. The range check then has to come before `sizes`, which is asked for that
// node.
std::optional<std::uint64_t> bestGuessSizeNow(const ScanDocument* document, const BestGuessPlace& place) {
    if (!document || document->revision != place.revision) return std::nullopt;
    const auto& tree = document->scan.tree;
    if (place.node.value >= tree.count()) return std::nullopt;
    return tree.sizes(place.node).allocated;
}

// Both comparisons are strict: for a recorded 100 bytes, 150 and 50 give false while 151 and 49
// give true. Doubles keep the factor 1.5 exact and can't overflow as an integer product could.
bool hasChangedGreatly(std::uint64_t recorded, std::optional<std::uint64_t> now) {
    if (recorded == 0 || !now) return false;
    const double r = static_cast<double>(recorded);
    const double n = static_cast<double>(*now);
    return n > 1.5 * r || n < 0.5 * r;
}

BestGuessView bestGuessView(const ExplainingState& explaining, const BestGuessPlace& place,
                            const ScanDocument* document) {
    BestGuessView view;
    // These two states return the default view, which is invisible, even when a finished
    // explanation is stored for the path.
    if (explaining.availability == Availability::deviceNotEligible ||
        explaining.availability == Availability::unavailable)
        return view;
    view.visible = true;
    // Set while an explanation runs for whichever path, so the buttons of other items are disabled
    // too.
    const bool busy = explaining.explainingPath.has_value();
    const bool hasDocument = document != nullptr;
    const auto found = explaining.explanations.find(place.path);
    // Availability chooses the wording only when nothing is stored for the path. A finished guess
    // or a failure is still shown while the model is off or getting ready.
    if (found == explaining.explanations.end()) {
        view.content = Content::intro;
        switch (explaining.availability) {
            case Availability::appleIntelligenceOff:
                view.note = trText("Inspector",
                                   "Turn on the local model in Settings to get a guess at what this is, written on "
                                   "this computer.");
                return view;
            case Availability::modelNotReady:
                view.note = trText("Inspector",
                                   "The local model is still getting ready on this computer. Try again in a while.");
                return view;
            default:
                break;
        }
        view.note = place.isFolder ? trText("Inspector",
                                            "The local model can guess what this folder is from its name, the names "
                                            "of what's inside and its dates. Nothing leaves this computer.")
                                   : trText("Inspector",
                                            "The local model can guess what this file is from its name, type and "
                                            "dates. Nothing leaves this computer.");
        view.button = explainButton(trText("Inspector", "Explain"), busy, hasDocument);
        return view;
    }
    // A draft gets no button, so the same item can't be asked about again while its answer is
    // coming in. Until the draft has a summary, the view's summary stays empty.
    if (const auto* writing = std::get_if<ExplanationWriting>(&found->second)) {
        view.content = Content::writing;
        if (writing->draft.summary) view.summary = *writing->draft.summary;
        return view;
    }
    if (const auto* failure = std::get_if<explainer::ExplainerFailure>(&found->second)) {
        view.content = Content::failed;
        view.note = explainerFailureMessage(*failure);
        view.button = explainButton(trText("Inspector", "Try Again"), busy, hasDocument);
        return view;
    }
    // The last alternative left. std::get throws for another one, so a state added to the variant
    // needs its own branch above.
    const auto& explanation = std::get<explainer::Explanation>(found->second);
    view.content = Content::written;
    view.summary = explanation.summary;
    view.details = explanation.details;
    // The summary, the details and the owner are the model's own answer, in its words.
    view.rows.emplace_back(trText("Inspector", "Looks like"), explanationKindLabel(explanation.kind));
    // The recreation answer depends on the owner: without an owner its row is left out, whatever
    // the explanation holds.
    if (explanation.owner) {
        view.rows.emplace_back(trText("Inspector", "Probably made by"), *explanation.owner);
        view.rows.emplace_back(trText("Inspector", "Made again by its app"), recreationLabel(explanation.recreation));
    }
    view.button = explainButton(trText("Inspector", "Explain Again"), busy, hasDocument);
    // This line has to stay first and the note on changed size second, because the widget assigns
    // footer lines to its labels by position.
    view.footer.push_back(trText("Inspector", "Written on this computer by the local model. It can be wrong."));
    // Compares the size stored with the explanation to the node's size in the current document. No
    // current size means no note.
    if (hasChangedGreatly(explanation.bytes, bestGuessSizeNow(document, place)))
        view.footer.push_back(trText("Inspector", "This item has changed a lot since then."));
    view.footerHelp = writtenHelp(explanation.written);
    return view;
}

// The switch has no default label, so a compiler that checks enum switches can point out a kind
// added later. Unknown, or a value outside the enumeration, reaches the final return.
std::string explanationKindLabel(explainer::Explanation::Kind kind) {
    using K = explainer::Explanation::Kind;
    switch (kind) {
        case K::cache:
            return trText("Inspector", "Cache");
        case K::logs:
            return trText("Inspector", "Logs");
        case K::appData:
            return trText("Inspector", "App data");
        case K::settings:
            return trText("Inspector", "Settings");
        case K::documents:
            return trText("Inspector", "Documents");
        case K::media:
            return trText("Inspector", "Media");
        case K::download:
            return trText("Inspector", "Download");
        case K::installer:
            return trText("Inspector", "Installer");
        case K::backup:
            return trText("Inspector", "Backup");
        case K::developerFiles:
            return trText("Inspector", "Developer files");
        case K::virtualMachine:
            return trText("Inspector", "Virtual machine");
        case K::systemFiles:
            return trText("Inspector", "System files");
        case K::unknown:
            break;
    }
    return trText("Inspector", "Can't tell");
}

std::string recreationLabel(explainer::Explanation::Recreation recreation) {
    using R = explainer::Explanation::Recreation;
    switch (recreation) {
        case R::likely:
            return trText("Inspector", "Probably");
        case R::unlikely:
            return trText("Inspector", "Probably not");
        case R::unclear:
            break;
    }
    return trText("Inspector", "Can't tell");
}

std::string writtenHelp(support::Date date) {
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Cuts the weekday, four d's with a following comma or dot and spaces, out of the pattern:
    // "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy". The single d of the day number doesn't match.
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    const auto when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixTime() * 1000.0));
    //: The date a guess was written, then the time of day.
    return support::trFormat("Inspector", "Written {0}, {1}")(
        locale.toString(when, format.trimmed()).toStdString(),
        locale.toString(when, locale.timeFormat(QLocale::ShortFormat)).toStdString());
}

bool BestGuessAnnouncement::update(bool written) {
    // The first call can't announce, since written_ is still empty. The calls true, false, true,
    // true return false, false, true, false.
    const bool announce = written_ && !*written_ && written;
    written_ = written;
    return announce;
}

}  // namespace app
