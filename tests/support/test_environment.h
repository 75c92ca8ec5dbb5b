#pragma once

// Points the settings store at a scratch folder, installs an unavailable secret store and
// selects the offscreen platform. Called by the test entry points before the application
// object exists.
void PrepareTestEnvironment();

// The scratch folder of this test process (removed at exit).
const char* TestScratchDir();
