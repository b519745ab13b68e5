// DataKindTable: the interface's one table of the 17 data kinds: for each data-kind id its
// check-box label key, the panel of the selection page that holds its box and the image name
// of its icon in the results sidebar, and the three panels with their title keys. The
// selection page and the results sidebar both build from it. Constant data; any thread.
#pragma once

#include <array>
#include <span>

struct DataKindRow {
    int nDataType;           // data-kind id, equal to the row's index
    const char* labelKey;    // check-box title and sidebar row label
    int panel;               // 1 common data, 2 photos and media, 3 chat applications
    const char* sidebarIcon;
};

struct DataKindPanel {
    int panel;
    const char* titleKey;
    int sidebarGroupHead;            // 101, 102, 103
    std::span<const int> rowOrder;   // data-kind ids, in the order of the panel's row
};

constexpr int kDataKindRows = 17;

const std::array<DataKindRow, kDataKindRows>& DataKindTable();
const std::array<DataKindPanel, 3>& DataKindPanels();
