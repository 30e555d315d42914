// The category a discover search looks for, named by the canonical category
// id the service knows it by; 22 built-in queries or any id the caller names.
#pragma once

#include <string>

namespace LumoraSearch::Discover {

class Discover;

class Query {
 public:
  // The built-in queries, and `canonicalName` for any other id.
  struct Category {
    static Query restaurants() { return Query("restaurant"); }
    static Query bars() { return Query("bar"); }
    static Query coffeeShopCafe() { return Query("cafe"); }
    static Query hotel() { return Query("hotel"); }
    static Query gasStation() { return Query("gas_station"); }
    static Query evChargingStation() { return Query("charging_station"); }
    static Query parking() { return Query("parking_lot"); }
    static Query busStation() { return Query("bus_station"); }
    static Query railwayStation() { return Query("railway_station"); }
    static Query shoppingMalls() { return Query("shopping_mall"); }
    static Query supermarketGrocery() { return Query("grocery"); }
    static Query clothingStore() { return Query("clothing_store"); }
    static Query pharmacy() { return Query("pharmacy"); }
    static Query museums() { return Query("museum"); }
    static Query parks() { return Query("park"); }
    static Query movieTheaters() { return Query("cinema"); }
    static Query gymFitness() { return Query("fitness_center"); }
    static Query nightClubs() { return Query("nightclub"); }
    static Query autoRepairMechanic() { return Query("auto_repair"); }
    static Query atm() { return Query("atm"); }
    static Query hospital() { return Query("hospital"); }
    static Query emergencyRoom() { return Query("emergency_room"); }

    // Wraps the text unchanged; nothing is checked.
    static Query canonicalName(std::string name) { return Query(std::move(name)); }
  };

 private:
  explicit Query(std::string rawValue) : rawValue_(std::move(rawValue)) {}
  // Sent as the category name; only the facade reads it.
  const std::string& rawValue() const { return rawValue_; }
  friend class Discover;

  std::string rawValue_;
};

}  // namespace LumoraSearch::Discover
