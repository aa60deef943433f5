#pragma once

#include <QUrl>

// The desktop's own programs, reached through Qt's desktop services. Tests put a recorder in
// its place.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // Opens `url` with the program the desktop has for it (a folder: the file manager); false
    // when none could be started.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The desktop of the running program.
class QtDesktop : public Desktop {
  public:
    bool OpenUrl(const QUrl& url) override;
};
