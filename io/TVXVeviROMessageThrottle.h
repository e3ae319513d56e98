#pragma once
// The message throttle limit the connection manager keeps for the views. The library itself does
// not throttle: the views pace their own processing, and the playback dialog lowers the limit to 0
// while a file plays.

class CTVXVeviROMessageThrottle {
 public:
  static constexpr int DEFAULT_LIMIT = 95;

  virtual ~CTVXVeviROMessageThrottle() = default;
  int GetLimit() const { return m_nLimit; }
  void SetLimit(int nLimit) { m_nLimit = nLimit; }

 private:
  int m_nLimit = DEFAULT_LIMIT;
};
