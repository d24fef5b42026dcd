// An independent model of what a record counts, for tests that compare the
// program's records with passage rows of their own: loadConfig's detector
// spacing and category table, no speed factors, no axle detection. It works in
// double precision from the rows, not through the program's code.
#pragma once

constexpr int MODEL_DISTANCIA_CM = 300; // every lane of loadConfig

// One lane of one interval: categories and speed classes 1 to 10 (columns 0 to
// 9), the number of passages and their speed (km/h) and length (m) sums.
struct ModelLane {
  int cat[10] = {}, cls[10] = {}, n = 0;
  double speed = 0, length = 0;

  // Counts a valid passage: its TVEL and TOCUP in ms over the detector spacing.
  void add(int tvel, int tocup) {
    const double kmh = 36.0 * MODEL_DISTANCIA_CM / tvel;
    const double metres = static_cast<double>(tocup) * MODEL_DISTANCIA_CM / (100.0 * tvel);
    cat[category(metres * 100) - 1] += 1;
    cls[speedClass(kmh) - 1] += 1;
    n += 1;
    speed += kmh;
    length += metres;
  }
  double meanSpeed() const { return n ? speed / n : 0; }
  double meanLength() const { return n ? length / n : 0; }

  // loadConfig's category table: lengths in cm, min exclusive, max inclusive;
  // a length that none holds is category 10.
  static int category(double cm) {
    const int bounds[8][2] = {{0, 250},     {250, 600},   {600, 900},   {900, 1300},
                              {1300, 1800}, {1800, 2500}, {2500, 3000}, {3000, 4000}};
    for (int k = 0; k < 8; ++k)
      if (bounds[k][0] < cm && cm <= bounds[k][1]) return k + 1;
    return 10;
  }
  // Speed classes 1 to 7, from their lower limits in km/h.
  static int speedClass(double kmh) {
    const double limits[] = {40, 60, 80, 100, 120, 140};
    int c = 1;
    for (double l : limits) c += kmh >= l;
    return c;
  }
};
