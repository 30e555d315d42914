// A stand-in for the web search service on this machine: every category
// search is answered with the same three places in the screen's city, so the
// discover runner can show pins without a network.
#pragma once

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace LumoraSearch::samples {

inline constexpr const char* kCityPlaces = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [-73.9571, 40.7178]},
   "properties": {"id": "sample.1", "feature_name": "Bedford Corner", "place_type": ["poi"],
                  "poi_category": ["restaurant"]}},
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [-73.9442, 40.7306]},
   "properties": {"id": "sample.2", "feature_name": "Greenpoint Lot", "place_type": ["poi"],
                  "poi_category": ["parking_lot"]}},
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [-73.9249, 40.7434]},
   "properties": {"id": "sample.3", "feature_name": "Queens Gallery", "place_type": ["poi"],
                  "poi_category": ["museum"]}}
], "response_uuid": "sample-answer"})";

class LocalCategoryService {
 public:
  LocalCategoryService() {
    const auto answer = [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kCityPlaces, "application/json");
    };
    server_.Get("/search/v1/category/.*", answer).Post("/search/v1/category/.*", answer);
    // Each answer ends its connection, so stopping never waits for an idle
    // connection the client keeps open.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no free port on 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalCategoryService() {
    server_.stop();
    thread_.join();
  }
  LocalCategoryService(const LocalCategoryService&) = delete;
  LocalCategoryService& operator=(const LocalCategoryService&) = delete;

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace LumoraSearch::samples
