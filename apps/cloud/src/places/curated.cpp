// Curated gazetteer entries around the cities the client's developer bias
// offers (Tokyo, New York, London, San Francisco) plus Osaka, Seoul and Paris.
// Japanese addresses are written country-first, as map providers print them.
#include <array>

#include "places/gazetteer.hpp"

namespace ferrowin::cloud::places {
namespace {

// One table entry made only of string pointers and doubles, so the whole table can be constexpr.
// Entries are filled by position: swapping the name with the address, or the latitude with the
// longitude, still compiles, so the field order here and the order in each row must change
// together.
struct Row {
  // A "poi:" prefix and a slug, unique within the table. City entries use "city:" and a number
  // instead, so ids from the two sources cannot collide. Nothing checks for duplicates when a row
  // is added.
  const char* id;
  // Empty for a plain street address, as in "poi:ny-address", where the address field alone
  // describes the place. Code that shows or matches names has to cope with that; the pointer
  // itself is not null.
  const char* name;
  // One display string in the order used in the place's country, not split into parts. Japanese
  // rows contain characters outside ASCII, including the postal mark and a dash in "1 Chome−9−1"
  // that is not the keyboard hyphen, so a byte-wise comparison with "1-9-1" fails. The source has
  // to stay in UTF-8.
  const char* address;
  // Decimal degrees, positive to the north and east. Tokyo Station is 35.6812, 139.7671, while
  // Grand Central Terminal has a longitude of -73.9772; a lost minus sign would move it to the
  // other side of the globe.
  double lat, lng;
  // Other names for the place, joined by '|' with no spaces around it, such as local spellings and
  // airport codes: "羽田空港|HND|Tokyo International Airport" holds three. Without other names it is
  // an empty string, not null. A name that itself contains '|' cannot be written here.
  const char* aliases;
};

// Order is rank: earlier rows win ties.
constexpr std::array kCurated = {
    // Tokyo
    Row{"poi:tokyo-station", "Tokyo Station",
        "Japan, 〒100-0005 Tokyo, Chiyoda City, Marunouchi, 1 Chome−9−1", 35.6812, 139.7671,
        "東京駅|とうきょうえき"},
    Row{"poi:marunouchi-building", "Marunouchi Building",
        "Japan, 〒100-6390 Tokyo, Chiyoda City, Marunouchi, 2 Chome−4−1", 35.6813, 139.7640,
        "丸ビル|丸の内ビルディング"},
    Row{"poi:marunouchi-oazo", "Marunouchi Oazo",
        "Japan, 〒100-0005 Tokyo, Chiyoda City, Marunouchi, 1 Chome−6−4", 35.6828, 139.7666,
        "丸の内オアゾ"},
    Row{"poi:shin-marunouchi", "Shin-Marunouchi Building",
        "Japan, 〒100-6590 Tokyo, Chiyoda City, Marunouchi, 1 Chome−5−1", 35.6823, 139.7647,
        "新丸ビル"},
    Row{"poi:kitte-marunouchi", "KITTE Marunouchi",
        "Japan, 〒100-0005 Tokyo, Chiyoda City, Marunouchi, 2 Chome−7−2", 35.6797, 139.7647,
        "キッテ"},
    Row{"poi:mitsubishi-ichigokan", "Mitsubishi Ichigokan Museum",
        "Japan, 〒100-0005 Tokyo, Chiyoda City, Marunouchi, 2 Chome−6−2", 35.6786, 139.7634,
        "三菱一号館美術館"},
    Row{"poi:imperial-palace", "Imperial Palace",
        "Japan, 〒100-8111 Tokyo, Chiyoda City, Chiyoda, 1−1", 35.6852, 139.7528, "皇居"},
    Row{"poi:shibuya-station", "Shibuya Station",
        "Japan, 〒150-0043 Tokyo, Shibuya City, Dogenzaka, 1 Chome−1−1", 35.6580, 139.7016,
        "渋谷駅"},
    Row{"poi:shibuya-scramble-square", "Shibuya Scramble Square",
        "Japan, 〒150-6190 Tokyo, Shibuya City, Shibuya, 2 Chome−24−12", 35.6585, 139.7022,
        "渋谷スクランブルスクエア"},
    Row{"poi:shibuya-sky", "Shibuya Sky",
        "Japan, 〒150-6145 Tokyo, Shibuya City, Shibuya, 2 Chome−24−12", 35.6586, 139.7023,
        "渋谷スカイ"},
    Row{"poi:shibuya-address", "", "Japan, 〒150-0002 Tokyo, Shibuya City, Shibuya, 2 Chome−21−1",
        35.6590, 139.7036, ""},
    Row{"poi:shinjuku-station", "Shinjuku Station",
        "Japan, 〒160-0022 Tokyo, Shinjuku City, Shinjuku, 3 Chome−38−1", 35.6896, 139.7006,
        "新宿駅"},
    Row{"poi:shinjuku-gyoen", "Shinjuku Gyoen National Garden",
        "Japan, 〒160-0014 Tokyo, Shinjuku City, Naitomachi, 11", 35.6852, 139.7101, "新宿御苑"},
    Row{"poi:tokyo-metropolitan", "Tokyo Metropolitan Government Building",
        "Japan, 〒163-8001 Tokyo, Shinjuku City, Nishishinjuku, 2 Chome−8−1", 35.6896, 139.6917,
        "東京都庁"},
    Row{"poi:roppongi-hills", "Roppongi Hills",
        "Japan, 〒106-6108 Tokyo, Minato City, Roppongi, 6 Chome−10−1", 35.6605, 139.7292,
        "六本木ヒルズ"},
    Row{"poi:tokyo-tower", "Tokyo Tower",
        "Japan, 〒105-0011 Tokyo, Minato City, Shibakoen, 4 Chome−2−8", 35.6586, 139.7454,
        "東京タワー"},
    Row{"poi:tokyo-skytree", "Tokyo Skytree",
        "Japan, 〒131-0045 Tokyo, Sumida City, Oshiage, 1 Chome−1−2", 35.7101, 139.8107,
        "東京スカイツリー|スカイツリー"},
    Row{"poi:shinagawa-station", "Shinagawa Station",
        "Japan, 〒108-0074 Tokyo, Minato City, Takanawa, 3 Chome−26−27", 35.6285, 139.7388,
        "品川駅"},
    Row{"poi:ueno-station", "Ueno Station",
        "Japan, 〒110-0005 Tokyo, Taito City, Ueno, 7 Chome−1−1", 35.7138, 139.7773, "上野駅"},
    Row{"poi:akihabara-station", "Akihabara Station",
        "Japan, 〒101-0028 Tokyo, Chiyoda City, Kanda Hanaokacho, 1", 35.6984, 139.7731,
        "秋葉原駅"},
    Row{"poi:ginza-six", "Ginza Six", "Japan, 〒104-0061 Tokyo, Chuo City, Ginza, 6 Chome−10−1",
        35.6697, 139.7640, "ギンザシックス"},
    Row{"poi:haneda-airport", "Haneda Airport", "Japan, 〒144-0041 Tokyo, Ota City, Hanedakuko",
        35.5494, 139.7798, "羽田空港|HND|Tokyo International Airport"},
    Row{"poi:narita-airport", "Narita International Airport",
        "Japan, 〒282-0004 Chiba, Narita, Furugome, 1−1", 35.7720, 140.3929, "成田空港|NRT"},
    Row{"poi:blue-bottle-kiyosumi", "Blue Bottle Coffee Kiyosumi",
        "Japan, 〒135-0022 Tokyo, Koto City, Hirano, 1 Chome−4−8", 35.6807, 139.7990,
        "ブルーボトルコーヒー"},
    // Osaka
    Row{"poi:osaka-station", "Osaka Station",
        "Japan, 〒530-0001 Osaka, Kita Ward, Umeda, 3 Chome−1−1", 34.7025, 135.4959, "大阪駅"},
    Row{"poi:shin-osaka-station", "Shin-Osaka Station",
        "Japan, 〒532-0011 Osaka, Yodogawa Ward, Nishinakajima, 5 Chome−16−1", 34.7334, 135.5001,
        "新大阪駅"},
    Row{"poi:osaka-castle", "Osaka Castle", "Japan, 〒540-0002 Osaka, Chuo Ward, Osakajo, 1−1",
        34.6873, 135.5262, "大阪城"},
    Row{"poi:dotonbori", "Dotonbori", "Japan, 〒542-0071 Osaka, Chuo Ward, Dotonbori", 34.6687,
        135.5013, "道頓堀"},
    Row{"poi:umeda-sky", "Umeda Sky Building",
        "Japan, 〒531-6023 Osaka, Kita Ward, Oyodonaka, 1 Chome−1−88", 34.7053, 135.4906,
        "梅田スカイビル"},
    Row{"poi:kansai-airport", "Kansai International Airport",
        "Japan, 〒549-0001 Osaka, Izumisano, Senshukuko Kita, 1", 34.4320, 135.2304,
        "関西国際空港|KIX"},
    Row{"poi:osaka-address", "", "日本、〒530-0011 大阪府大阪市北区大深町4−20", 34.7050, 135.4942,
        ""},
    // Seoul
    Row{"poi:seoul-station", "Seoul Station", "405 Hangang-daero, Yongsan-gu, Seoul, South Korea",
        37.5547, 126.9707, "서울역"},
    Row{"poi:gyeongbokgung", "Gyeongbokgung Palace", "161 Sajik-ro, Jongno-gu, Seoul, South Korea",
        37.5796, 126.9770, "경복궁"},
    Row{"poi:myeongdong", "Myeongdong", "Myeong-dong, Jung-gu, Seoul, South Korea", 37.5636,
        126.9827, "명동"},
    Row{"poi:gangnam-station", "Gangnam Station",
        "396 Gangnam-daero, Gangnam-gu, Seoul, South Korea", 37.4979, 127.0276, "강남역"},
    Row{"poi:incheon-airport", "Incheon International Airport",
        "272 Gonghang-ro, Jung-gu, Incheon, South Korea", 37.4602, 126.4407, "인천국제공항|ICN"},
    // New York
    Row{"poi:grand-central", "Grand Central Terminal", "89 E 42nd St, New York, NY 10017, USA",
        40.7527, -73.9772, "Grand Central"},
    Row{"poi:penn-station", "Penn Station", "New York, NY 10001, USA", 40.7506, -73.9935,
        "Pennsylvania Station"},
    Row{"poi:empire-state", "Empire State Building", "20 W 34th St, New York, NY 10001, USA",
        40.7484, -73.9857, ""},
    Row{"poi:times-square", "Times Square", "Manhattan, NY 10036, USA", 40.7580, -73.9855, ""},
    Row{"poi:central-park", "Central Park", "New York, NY, USA", 40.7829, -73.9654, ""},
    Row{"poi:rockefeller-center", "Rockefeller Center",
        "45 Rockefeller Plaza, New York, NY 10111, USA", 40.7587, -73.9787, ""},
    Row{"poi:one-wtc", "One World Trade Center", "285 Fulton St, New York, NY 10007, USA", 40.7127,
        -74.0134, ""},
    Row{"poi:brooklyn-bridge", "Brooklyn Bridge", "Brooklyn Bridge, New York, NY 10038, USA",
        40.7061, -73.9969, ""},
    Row{"poi:jfk-airport", "John F. Kennedy International Airport", "Queens, NY 11430, USA",
        40.6413, -73.7781, "JFK"},
    Row{"poi:laguardia", "LaGuardia Airport", "Queens, NY 11371, USA", 40.7769, -73.8740, "LGA"},
    Row{"poi:ny-address", "", "350 5th Ave, New York, NY 10118, USA", 40.7486, -73.9856, ""},
    Row{"poi:blue-bottle-nyc", "Blue Bottle Coffee",
        "Blue Bottle Coffee, 1 Rockefeller Plaza, New York, NY 10020, USA", 40.7589, -73.9790, ""},
    // San Francisco
    Row{"poi:ferry-building", "Ferry Building", "1 Ferry Building, San Francisco, CA 94111, USA",
        37.7955, -122.3937, ""},
    Row{"poi:salesforce-tower", "Salesforce Tower", "415 Mission St, San Francisco, CA 94105, USA",
        37.7897, -122.3972, ""},
    Row{"poi:salesforce-transit", "Salesforce Transit Center",
        "425 Mission St, San Francisco, CA 94105, USA", 37.7895, -122.3964, ""},
    Row{"poi:golden-gate-bridge", "Golden Gate Bridge",
        "Golden Gate Bridge, San Francisco, CA, USA", 37.8199, -122.4783, ""},
    Row{"poi:golden-gate-park", "Golden Gate Park", "San Francisco, CA, USA", 37.7694, -122.4862,
        ""},
    Row{"poi:union-square-sf", "Union Square", "333 Post St, San Francisco, CA 94108, USA", 37.7880,
        -122.4075, ""},
    Row{"poi:caltrain-4th-king", "San Francisco Caltrain Station",
        "700 4th St, San Francisco, CA 94107, USA", 37.7766, -122.3947, "4th and King"},
    Row{"poi:sfo", "San Francisco International Airport", "San Francisco, CA 94128, USA", 37.6213,
        -122.3790, "SFO"},
    Row{"poi:blue-bottle-sf", "Blue Bottle Coffee Mint Plaza",
        "Blue Bottle Coffee Mint Plaza, 66 Mint St, San Francisco, CA 94103, USA", 37.7826,
        -122.4075, ""},
    Row{"poi:sf-address", "", "1 Market St, San Francisco, CA 94105, USA", 37.7940, -122.3951, ""},
    // London
    Row{"poi:kings-cross", "King's Cross Station", "Euston Rd., London N1 9AL, UK", 51.5308,
        -0.1238, "Kings Cross"},
    Row{"poi:st-pancras", "St Pancras International", "Euston Rd., London N1C 4QP, UK", 51.5319,
        -0.1263, "Saint Pancras"},
    Row{"poi:paddington", "Paddington Station", "Praed St, London W2 1HU, UK", 51.5154, -0.1755,
        ""},
    Row{"poi:waterloo", "Waterloo Station", "London SE1 8SW, UK", 51.5031, -0.1132, ""},
    Row{"poi:liverpool-street", "Liverpool Street Station", "London EC2M 7PY, UK", 51.5178, -0.0823,
        ""},
    Row{"poi:british-museum", "British Museum", "Great Russell St, London WC1B 3DG, UK", 51.5194,
        -0.1270, ""},
    Row{"poi:tower-of-london", "Tower of London", "London EC3N 4AB, UK", 51.5081, -0.0759, ""},
    Row{"poi:big-ben", "Big Ben", "London SW1A 0AA, UK", 51.5007, -0.1246, "Elizabeth Tower"},
    Row{"poi:heathrow", "Heathrow Airport", "Longford TW6, UK", 51.4700, -0.4543, "LHR"},
    Row{"poi:gatwick", "Gatwick Airport", "Horley, Gatwick RH6 0NP, UK", 51.1537, -0.1821, "LGW"},
    Row{"poi:london-address", "", "10 Downing St, London SW1A 2AA, UK", 51.5034, -0.1276, ""},
    // Paris
    Row{"poi:gare-du-nord", "Gare du Nord", "18 Rue de Dunkerque, 75010 Paris, France", 48.8809,
        2.3553, ""},
    Row{"poi:gare-de-lyon", "Gare de Lyon", "Place Louis-Armand, 75012 Paris, France", 48.8443,
        2.3744, ""},
    Row{"poi:eiffel-tower", "Eiffel Tower",
        "Champ de Mars, 5 Av. Anatole France, 75007 Paris, France", 48.8584, 2.2945, "Tour Eiffel"},
    Row{"poi:louvre", "Musée du Louvre", "Rue de Rivoli, 75001 Paris, France", 48.8606, 2.3376,
        "Louvre"},
    Row{"poi:cafe-de-flore", "Café de Flore", "172 Bd Saint-Germain, 75006 Paris, France", 48.8541,
        2.3326, ""},
    Row{"poi:cdg", "Paris Charles de Gaulle Airport", "95700 Roissy-en-France, France", 49.0097,
        2.5479, "CDG|Roissy"},
};

}  // namespace

// The array length is deduced from the rows, so the count follows the table without upkeep. There
// is no sentinel to subtract, unlike in the city layer, where the last row only ends the list.
std::size_t curated_place_count() { return kCurated.size(); }

// Builds a new vector on each call and keeps no state between calls, so the caller may reorder or
// change the result freely. The order is that of the table, and the size equals
// curated_place_count().
std::vector<Place> curated_places() {
  std::vector<Place> out;
  // The final size is known, so a single allocation is enough for the loop below.
  out.reserve(kCurated.size());
  // Ranks start at 0 and follow table position: Tokyo Station gets 0 and Osaka Station, the 25th
  // row, gets 24. City ranks start at 1000, so curated places rank ahead of all cities as long as
  // this table holds at most 1000 rows. Inserting a row shifts the rank of those after it.
  int rank = 0;
  for (const Row& r : kCurated) {
    // Place is filled by position as well, so a change to its fields has to be matched here and in
    // city_places(). The increment is postfix: the row gets the current rank and the next row the
    // one after. The flag after the rank is false for curated places and true for cities, and it
    // is the same for the whole table rather than a column in it.
    out.push_back(Place{r.id, r.name, r.address, r.lat, r.lng, rank++, false, r.aliases});
  }
  return out;
}

}  // namespace ferrowin::cloud::places
