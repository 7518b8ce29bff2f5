// The three objects that live for the whole process, provided to every screen.
#pragma once

class Session;
class Tenzal;
class Push;

struct Services {
  Session* session = nullptr;
  Tenzal* tenzal = nullptr;
  Push* push = nullptr;
};

// The application's own build number (the account sheet shows it; the update banner compares it).
long long buildApplication();

// The process-wide services, set once at start (and by each test fixture).
Services& services();
