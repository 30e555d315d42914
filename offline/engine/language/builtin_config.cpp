/*
 * Keeps the engine's built-in per-language query settings as one raw JSON string literal and
 * returns a pointer to it. The text maps language codes to objects that hold some of the keys
 * SettingsHolder reads, such as street_synonyms, stopwords and direction_aliases. Nothing here
 * parses or checks the text. GetBuiltinSettings turns it into the process-wide holder on first
 * use.
 */
#include "lumora/offline/engine/language/builtin_config.hpp"

namespace search {

namespace {

// Order inside the text carries meaning. SettingsHolder numbers every street type and abbreviation
// with one counter that runs through the languages in text order, and a lower number is a stronger
// type. So en street (0) outranks its abbreviation st (1) and avenue (2). Within one language, an
// abbreviation listed under two types, like fr ch under chemin and chaussée, keeps its first
// record. A type with an empty list still registers its own word. ordinal_suffixes is indexed by a
// number's last digit, with th first, so 0 takes th directly and 4 to 9 fall back to it.
constexpr char kConfig[] = R"json({
  "en": {
    "directions": ["northeast", "northwest", "southeast", "southwest"],
    "direction_aliases": {
      "n": "north", "s": "south", "e": "east", "w": "west",
      "ne": "north east", "nw": "north west", "se": "south east", "sw": "south west",
      "northeast": "north east", "northwest": "north west",
      "southeast": "south east", "southwest": "south west"
    },
    "ordinal_numerals": {
      "first": "1st", "second": "2nd", "third": "3rd", "fourth": "4th", "fifth": "5th",
      "sixth": "6th", "seventh": "7th", "eighth": "8th", "ninth": "9th", "tenth": "10th"
    },
    "ordinal_suffixes": ["th", "st", "nd", "rd"],
    "stopwords": ["a", "an", "am", "at", "d", "i", "in", "is", "m", "no", "of", "on", "or", "s",
                  "the", "to"],
    "street_synonyms": {
      "street": ["st"], "avenue": ["ave", "av"], "square": ["sq"], "road": ["rd"],
      "boulevard": ["blvd", "blv"], "drive": ["dr", "dv"], "highway": ["hwy"],
      "lane": ["ln", "la"], "way": ["wy"],
      "parkway": ["pkwy", "py", "pw", "pky", "pwy", "prkwy"], "freeway": ["fwy"],
      "court": ["ct"], "trail": ["tr", "trl"], "plaza": ["plz"], "circle": ["cir"],
      "place": ["pl"],

      "access": ["accs"], "alleyway": ["alwy"], "alley": ["aly", "ally"], "amble": ["ambl"],
      "approach": ["app"], "arterial": ["artl"], "artery": ["arty"], "branch": ["br"],
      "boardwalk": ["bwlk"], "bypass": ["byp", "bypa"], "byway": ["bywy"],
      "circuit": ["cct"], "chase": ["ch"], "circles": ["cirs"], "close": ["cl", "clo"],
      "calle": ["cll"], "concourse": ["con"], "crest": ["crst"], "causeway": ["cswy"],
      "courts": ["cts"], "curve": ["curv"], "drives": ["drs"], "driveway": ["dvwy"],
      "entrance": ["ent"], "expressway": ["exp", "expy"], "fork": ["frk"],
      "footway": ["ftwy"], "highroad": ["hird"], "laneway": ["lnwy"], "meander": ["mndr"],
      "motorway": ["mtwy"], "overpass": ["ovps"], "pike": ["pk"], "pathway": ["pway"],
      "roads": ["rds"], "route": ["rt", "rte"], "rotary": ["rty"], "trafficway": ["tfwy"],
      "thoroughfare": ["thfr"], "thruway": ["thwy"], "tollway": ["tlwy"],
      "turnpike": ["tpke"], "tunnel": ["tunl"], "underpass": ["unp", "upas"],
      "viaduct": ["via", "viad"], "walkway": ["wkwy"],
      "crescent": ["x", "cr", "cres", "crss", "cross"], "crossing": ["xing"]
    }
  },
  "ru": {
    "stopwords": ["а", "в", "го", "е", "и", "к", "о", "с", "я"],
    "street_synonyms": {
      "улица": ["ул"], "переулок": ["п", "пер"], "проспект": ["прт", "пркт", "просп"],
      "аллея": ["ал"], "бульвар": ["бул", "буль", "бульв"], "площадь": ["пл"],
      "проезд": [], "шоссе": ["ш"], "тупик": [], "тракт": ["тр"], "набережная": ["наб"],
      "дорога": ["дор"]
    }
  },
  "de": {
    "stopwords": ["am", "an", "da", "das", "dem", "den", "der", "des", "die", "du", "ein", "er",
                  "es", "im", "in", "ja", "wo", "zu"],
    "street_equals": {
      "straße": "str", "strasse": "str", "gasse": "g", "allee": "al", "platz": "pl"
    },
    "street_synonyms": {
      "straße": ["str"], "weg": ["wg"], "gasse": ["g"], "allee": ["al"], "platz": ["pl"],
      "brücke": ["br"], "pfad": [], "chaussee": ["ch"], "markt": [], "kreis": ["kr", "krs"]
    }
  },
  "fr": {
    "street_synonyms": {
      "autoroute": ["a", "aut"], "allée": ["all", "alls", "allées"],
      "avenue": ["av", "avenues"], "boulevard": ["bd", "boul", "blvd"], "carriera": [],
      "chemin": ["ch", "che", "chemins"], "cheminement": ["chem"], "chaussée": ["ch"],
      "chateau": ["cht"], "cour": [], "cours": ["crs"], "impasse": ["imp", "impasses"],
      "lieu": [], "passage": ["pas", "psg"], "place": ["pl", "placette"], "pont": [],
      "rue": ["r"], "résidence": ["res"], "ruelle": ["rle", "rlle"],
      "rond point": ["rpt", "rd pt", "rond-point"], "rondpoint": ["rpt", "rdpt"],
      "route": ["rte", "routes"], "sentier": ["sent"], "sente": ["sen"], "venelle": ["ven"],
      "rampe": ["rpe", "rmpe", "rmp"], "zone industrielle": ["zi"], "voie": ["voi"],
      "passe": ["pass"], "passerelle": ["ple"], "residence": ["res"], "bois": [],
      "hameau": ["ham"]
    }
  }
}
)json";

}  // namespace

// Returns the array itself, which has static storage, so the pointer stays valid for the whole run
// and needs no freeing.
const char* GetBuiltinConfig() {
  return kConfig;
}

}  // namespace search
