#pragma once
// One HTTP(S) GET of the feed, directly or through a proxy, decoded into text.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "platform/tick_clock.h"

namespace korvalen {

// What downloads leave behind; the main window keeps one.
struct FeedState {
  QString FeedText;                // emptied by every attempt; set only by a whole, decoded body
  int32_t LastRequestSeconds = 0;  // duration of the last attempt, in whole seconds
  bool Failed = false;             // set when an attempt ends with an error text; never cleared here
  QString ErrorText;               // the error text of the last attempt; empty when it succeeded
};

struct ProxyConfig {
  bool Use = false;
  QString IP;
  int32_t Port = 8080;
};

class FeedDownloader {
 public:
  explicit FeedDownloader(const TickClock& clock) : clock_(clock) {}

  // Trusts the CA certificates of this PEM file instead of the system's.
  // The program never calls it; tests do, for their own HTTPS server.
  void SetCaFile(const QString& path) { caFile_ = path; }

  // Downloads `url` into state.FeedText. Never throws; true when FeedText is non-empty.
  bool ObtainXML(const QString& url, const ProxyConfig& proxy, FeedState& state) const;

 private:
  const TickClock& clock_;
  QString caFile_;
};

// Strict UTF-8 to UTF-16: overlong forms, encoded surrogates, values above U+10FFFF,
// stray or missing continuation bytes and a cut-off end are invalid (nullopt).
// A byte-order mark stays as U+FEFF; characters above U+FFFF become surrogate pairs.
std::optional<QString> DecodeUtf8(const QByteArray& bytes);

}  // namespace korvalen
