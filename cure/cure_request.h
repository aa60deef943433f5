#pragma once

// The cure request of a double click in the results list: takes the marked row of g_hDlg,
// asks the user, and cures the row's file through CureFile. Runs on the interface thread.
void OnDblclkResults();
