// Writes the demo shop's stores (LANTERNS, BOOKS, TEAS) into a directory:
// make_demo_stores <directory>. The files it writes are committed in demo/;
// run it again (the demo_stores target) after changing the catalogues here.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "store/store_files.h"

using namespace store;

namespace {

// Builds three sample stores from catalogues written in the code and saves each as an index file
// and a data file. Books and Teas list their products outright, while Lanterns multiplies twelve
// kinds by four variants. main passes each list to WriteStore, which numbers the description
// lines, encodes the records in memory and then writes both files. The order of a list is the
// order of the products in the index, and no input but the directory affects the result.
struct DemoProduct {
  std::string referenceId;
  std::string shortDescription;
  float price;
  std::vector<std::string> description;  // up to 7 lines
  bool deleted = false;
};

// One store: products numbered in order, their description lines appended
// to the data file as the editor would.
bool WriteStore(const std::string& directory, const std::string& name,
                const std::vector<DemoProduct>& products) {
  // Both files grow here side by side and are written only after the last product, since each
  // index record needs the numbers its lines received in the data.
  std::string index, data;
  // Counts from 1 through the whole store, not per product, because 0 in a record means no line.
  // Line n is the n-th record of the data file.
  int16_t nextLine = 1;
  for (const DemoProduct& product : products) {
    StoreIndexRecord record;
    record.referenceId = product.referenceId;
    record.shortDescription = product.shortDescription;
    record.price = product.price;
    // k is the line's place in the description as well as in the record; texts past the seventh
    // would be left out.
    for (size_t k = 0; k < product.description.size() && k < kDescriptionLines; ++k) {
      if (product.description[k].empty()) continue;  // an empty line is line number 0
      record.lineNumbers[k] = nextLine++;
      data += DataLine(product.description[k]);
    }
    if (product.deleted) MarkDeleted(record);
    index += EncodeIndexRecord(record);
  }
  // Binary mode keeps the bytes as encoded; a text stream on Windows would lengthen every newline
  // byte and shift the fixed-length records after it. The temporary stream closes at the end of
  // the statement, and an old file of this name is replaced.
  std::ofstream(directory + "/" + name + ".IDX", std::ios::binary) << index;
  std::ofstream(directory + "/" + name + ".DAT", std::ios::binary) << data;
  return true;
}

// Forty-eight lanterns and candles: enough for three pages.
std::vector<DemoProduct> Lanterns() {
  // What the four products of one kind share. Each kind has to give all four variants: a shorter
  // list would leave null pointers, which cannot be joined to a std::string below.
  struct Kind {
    const char* code;
    const char* name;
    double price;
    const char* line1;
    const char* line2;
    const char* variants[4];  // the four sizes or finishes it comes in
  };
  // The order here is the order in the store, with the four variants of a kind next to each other.
  // Codes must differ, as the references are made from them.
  const Kind kinds[] = {
      {"STM",
       "Storm lantern",
       24.50,
       "A hurricane lantern that keeps burning in wind and rain.",
       "Glass globe guarded by a wire cage; burns 20 hours per filling.",
       {"brass", "copper", "black", "nickel"}},
      {"CAR",
       "Carriage lamp",
       39.95,
       "A coach-house lamp with bevelled glass on three sides.",
       "Mounts on a wall or post with the bracket supplied.",
       {"brass", "copper", "black", "verdigris"}},
      {"MIN",
       "Miner's lamp",
       18.75,
       "A sturdy cap-and-hand lamp after the old pit pattern.",
       "Double gauze keeps the flame inside; ring handle on top.",
       {"brass", "steel", "aluminium", "brass, engraved"}},
      {"SHP",
       "Ship's lantern",
       54.00,
       "A gimballed lantern that stays upright in any sea.",
       "Heavy base, brass chimney cap.",
       {"clear lens", "red lens", "green lens", "amber lens"}},
      {"PAP",
       "Paper lantern",
       3.25,
       "A folding lantern of rice paper on a bamboo frame.",
       "For a tea light or a small electric bulb.",
       {"white", "red", "gold", "string of ten"}},
      {"TIN",
       "Pierced tin lantern",
       12.40,
       "Punched in a star pattern that throws dots of light.",
       "Hand-made from tinplate; a candle socket and a swing door.",
       {"small", "medium", "large", "hanging"}},
      {"OIL",
       "Table oil lamp",
       29.99,
       "A glass font lamp with a duplex burner and chimney.",
       "Gives the light of about fifteen candles; easy to trim.",
       {"clear glass", "ruby glass", "milk glass", "cobalt glass"}},
      {"TAP",
       "Taper candles",
       6.50,
       "Hand-dipped tapers, ten inches tall, dripless.",
       "They fit a standard holder.",
       {"ivory, 12", "red, 12", "green, 12", "ivory, 48"}},
      {"PIL",
       "Pillar candle",
       8.95,
       "A pillar of pressed stearin on its own plate.",
       "Burns about twenty hours per inch of height.",
       {"3 inch", "4 inch", "6 inch", "9 inch"}},
      {"BEE",
       "Beeswax candles",
       14.20,
       "Pure beeswax, poured in small batches.",
       "They smell of honey and burn bright and clean.",
       {"box of 6", "box of 12", "box of 24", "tea lights, 50"}},
      {"WCK",
       "Lamp wicks",
       4.10,
       "Spare flat cotton wicks for oil and storm lanterns.",
       "Check the burner size before you order.",
       {"1/2 inch", "5/8 inch", "7/8 inch", "1 inch"}},
      {"SNF",
       "Candle snuffer",
       9.60,
       "A bell snuffer on a long turned handle.",
       "Puts a flame out without smoke or spatter.",
       {"brass", "pewter", "iron", "silver plate"}},
  };
  std::vector<DemoProduct> products;
  for (const Kind& kind : kinds) {
    // The bound matches the size of the variants array; the two have to change together.
    for (int v = 0; v < 4; ++v) {
      DemoProduct product;
      // The variant's number from 1, then "00": the storm lantern gives STM100, STM200, STM300 and
      // STM400.
      product.referenceId = std::string(kind.code) + std::to_string(v + 1) + "00";
      product.shortDescription = std::string(kind.name) + ", " + kind.variants[v];
      // Each variant costs 1.50 more than the one before, so the storm lanterns run 24.50, 26.00,
      // 27.50 and 29.00. The sum is made in double and narrowed to the record's float once, at the
      // end.
      product.price = static_cast<float>(kind.price + 1.5 * v);
      product.description = {kind.line1, kind.line2, "",
                             std::string("This one: ") + kind.variants[v] + "."};
      products.push_back(product);
    }
  }
  return products;
}

// A bookshop with one product withdrawn (marked deleted, still in the file).
std::vector<DemoProduct> Books() {
  // Each entry follows the field order of DemoProduct. The trailing flag is given only for the
  // withdrawn book; the others leave it out and get false.
  return {
      {"BK1001",
       "Lamps and Lighting through the Ages",
       19.95f,
       {"A history of artificial light, from rush lights to the gas mantle.",
        "212 pages, illustrated. Hardback."}},
      {"BK1002",
       "The Candle Maker's Handbook",
       12.50f,
       {"Dipping, moulding and rolling candles at home, step by step.",
        "96 pages, spiral bound so that it lies flat on the bench."}},
      {"BK1003",
       "Keepers of the Light: Lighthouse Tales",
       16.00f,
       {"Twenty true stories from the rocks and headlands.", "", "Paperback, 180 pages."}},
      {"BK1004",
       "Night Walks in the Fens",
       9.99f,
       {"A walker's guide to the marshes after dark.", "Maps and tide tables included."}},
      {"BK1005", "Wick, Wax and Wonder (withdrawn)", 11.00f, {"This title is out of print."}, true},
      {"BK1006",
       "The Tinsmith's Year",
       22.75f,
       {"Twelve projects in tinplate, one for each month.", "Patterns to trace at the back."}},
      {"BK1007",
       "Reading by Lamplight: An Anthology",
       14.25f,
       {"Poems and short prose about evenings indoors."}},
      {"BK1008",
       "Stars Over the Harbour",
       7.50f,
       {"A pocket star guide for sailors and stargazers."}},
      {"BK1009",
       "A Child's Book of Lanterns",
       6.95f,
       {"Picture book for ages four to seven.", "Board pages, wipe clean."}},
      {"BK1010",
       "Oil, Gas and Candle: A Buyer's Guide",
       18.00f,
       {"How to choose, restore and value old lamps."}},
      {"BK1011",
       "The Lamplighter's Round",
       10.40f,
       {"A novel of a Victorian town and the man who lit its streets."}},
      {"BK1012",
       "Lanterns to Make with Paper",
       5.60f,
       {"Folding patterns for twenty paper lanterns."}},
  };
}

// Eight products with one or two description lines each. The last one's text mentions the LANTERNS
// store by name, so it has to follow if that store is renamed in main.
std::vector<DemoProduct> Teas() {
  return {
      {"TEA01",
       "Lamplight Breakfast blend, 250 g",
       6.80f,
       {"Strong Assam and Ceylon, good with milk."}},
      {"TEA02",
       "Smoky Lapsang Souchong, 100 g",
       5.90f,
       {"Pine-smoked leaves: the smell of a campfire in a cup."}},
      {"TEA03", "Earl Grey with cornflowers, 100 g", 5.40f, {"Bergamot oil and blue petals."}},
      {"TEA04", "Sencha green tea, 100 g", 7.20f, {"Steep at 70 degrees for one minute."}},
      {"TEA05", "Rooibos vanilla, 150 g", 4.95f, {"Caffeine free; for the late evening."}},
      {"TEA06",
       "Tin tea caddy, painted",
       11.50f,
       {"Holds 250 g of loose tea.", "Lamplighter pattern in blue and gold."}},
      {"TEA07",
       "Cast-iron teapot, 0.8 litre",
       34.00f,
       {"Enamelled inside; comes with a steel infuser."}},
      {"TEA08",
       "Tea light warmer for the pot",
       8.25f,
       {"Keeps a pot warm over one tea light.", "Tea lights sold in the LANTERNS store."}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is the program, so exactly one argument is wanted.
  if (argc != 2) {
    std::cerr << "usage: make_demo_stores <directory>\n";
    return 2;
  }
  std::string directory = argv[1];
  // The names become the file names, in capitals because the command-line tools raise a STORE name
  // to upper case before using it. LANTERNS has eight letters, the most such a name may have.
  WriteStore(directory, "LANTERNS", Lanterns());
  WriteStore(directory, "BOOKS", Books());
  WriteStore(directory, "TEAS", Teas());
  return 0;
}
