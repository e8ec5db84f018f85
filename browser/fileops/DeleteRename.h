// Deleting and renaming files from the file pane: Del deletes the highlighted file after a
// question on its own line, or all tagged files with or without a question for each; Alt-R
// renames the highlighted file. The file changes on disk first; the in-memory list and its
// totals follow only when DOS reported success, without reading the directory again.
#pragma once

// Del in the file pane.
void DeleteCommand();
// Deletes the highlighted file; ask: first ask on the file's line (" Delete File NAME ? ").
// Leaves the answer in LastKey ('Y' when not asked). Sets FilePaneDone when the last file of
// the list went.
void DeleteOneFile(bool ask);
// Alt-R in the file pane.
void RenameFileCommand();
