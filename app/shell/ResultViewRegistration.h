// RegisterResultViews: registers the category views that exist with the results page's factory
// and tells the data-kind selection page which kinds it may offer, so a kind without its view is
// never chosen. Idempotent; main thread, before the first page is shown.
#pragma once

void RegisterResultViews();
