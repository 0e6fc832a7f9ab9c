#pragma once
// The preferences folder's files kept in the browser's local storage, which outlives the page's
// own file system: a save brings the stored file in first (another tab may have written it since)
// and hands its result over, under the page's lock on the file where the browser has Web Locks.
namespace platform::web {

// From then on every preferences store keeps its files in the page's storage.
void keepPrefsInPage();

}  // namespace platform::web
