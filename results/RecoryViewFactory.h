// RecoryViewFactory: how the results container makes its 17 category views. Each view library
// registers a maker for the kinds it serves (the application's composition does this at start;
// tests register fakes), so a new view never edits the container. A kind without a maker gets
// an empty stand-in view and is not offered on the selection page (KindsWithViews). Main thread
// only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "NSRecoryCategoryView.h"

class RecoryViewFactory {
public:
    using Maker = std::function<std::unique_ptr<NSRecoryCategoryView>(qint64 kind)>;

    // The process-wide factory the application registers its views with.
    static RecoryViewFactory& shared();

    // Registers (or replaces) the maker of a kind 0 .. 16; other ids are ignored.
    void Register(qint64 kind, Maker maker);
    bool HasView(qint64 kind) const;
    // The kinds with a registered view, ascending.
    std::vector<qint64> KindsWithViews() const;
    // Selection flags for the 17 kinds: true where a view exists (for the selection page).
    std::vector<bool> OfferedKinds() const;
    // A new view of the kind: the registered one, else the empty stand-in.
    std::unique_ptr<NSRecoryCategoryView> Make(qint64 kind) const;

private:
    std::map<qint64, Maker> m_makers;
};
