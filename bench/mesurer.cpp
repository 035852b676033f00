// SPDX-License-Identifier: MIT
// Converts each benchmark model several times with the real binary and prints, for each, the
// minimum, median and maximum whole-process time, beside those of its floor timed alternately in
// the same run: `wc -l` on the model (reading it) and `dd conv=fsync` of the output just written
// to a new file in the same folder (writing it durably). The ratio is the conversion's median over
// the sum of the two floor medians. Then the peak memory and the exit status; then the median of
// the same conversion drawing the model too (--svg), its difference with the plain conversion's
// median (the drawing and the writing of the picture), its peak memory and the picture's size;
// then, the same way, the conversion writing the JSON report (--json) and the page (--html): the
// difference of their medians with the plain conversion's, as milliseconds and as a share of it.
// The conversion writes `<model>.zab` in the folder, a real file replaced as a user's would be.
//   mesurer WYRZAB FOLDER [RUNS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Mesure {
  double secondes = 0;
  long kilo_octets = 0;
  int statut = -1;
};

// Runs `argv` with standard input from `entree` (or /dev/null) and output thrown away.
Mesure lancer(const std::vector<std::string>& argv, const std::string& entree,
              const std::string& dossier) {
  const auto debut = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dossier.c_str()) != 0) _exit(127);
    const int in = open(entree.empty() ? "/dev/null" : entree.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int etat = 0;
  rusage usage{};
  wait4(pid, &etat, 0, &usage);
  const auto fin = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(fin - debut).count(), usage.ru_maxrss,
          WIFEXITED(etat) ? WEXITSTATUS(etat) : -1};
}

struct Resume {
  double minimum, mediane, maximum;
};

// In milliseconds.
Resume resumer(std::vector<double> secondes) {
  std::sort(secondes.begin(), secondes.end());
  return {secondes.front() * 1e3, secondes[secondes.size() / 2] * 1e3, secondes.back() * 1e3};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: mesurer WYRZAB FOLDER [RUNS]\n";
    return 2;
  }
  const std::string binaire = argv[1];
  const std::string dossier = argv[2];
  const int essais = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  std::printf("%-11s %8s  %-23s  %-23s  %-23s %6s %8s %7s  %-32s  %-15s  %s\n", "", "",
              "wyrzab (ms)", "wc -l (ms)", "dd conv=fsync (ms)", "floor", "", "", "with --svg",
              "with --json", "with --html");
  std::printf(
      "%-11s %8s  %7s %7s %7s  %7s %7s %7s  %7s %7s %7s %6s %8s %7s  %7s %7s %8s %7s  %7s %6s  "
      "%7s %6s %7s\n",
      "model", "records", "min", "median", "max", "min", "median", "max", "min", "median", "max",
      "ratio", "peak MB", "status", "median", "+ms", "peak MB", "svg MB", "+ms", "+%", "+ms", "+%",
      "page MB");
  for (const std::string modele : {"petit", "typique", "courant", "adversaire"}) {
    const std::string dialogue = dossier + "/" + modele + ".dialogue";
    std::ofstream(dialogue) << modele << ".wyr\n" << modele << ".zab\n";
    const std::vector<std::string> compter = {"/usr/bin/wc", "-l", modele + ".wyr"};
    lancer(compter, "", dossier);  // the file in the page cache before the first timed run
    // The durable copy of the output, as the converter's own replacement ends: flushed to disk.
    const std::vector<std::string> copier = {"/usr/bin/dd", "if=" + modele + ".zab",
                                             "of=" + modele + ".copie.zab", "bs=4M", "conv=fsync"};
    const std::vector<std::string> dessiner = {binaire, "--svg", modele + ".svg", modele + ".wyr",
                                               modele + ".zab"};
    const std::vector<std::string> rapporter = {binaire, "--json", modele + ".json",
                                                modele + ".wyr", modele + ".zab"};
    const std::vector<std::string> montrer = {binaire, "--html", modele + ".html", modele + ".wyr",
                                              modele + ".zab"};
    std::vector<double> temps, temps_wc, temps_dd, temps_svg, temps_json, temps_html;
    long pic = 0, pic_svg = 0;
    int statut = 0;
    for (int i = 0; i < essais; ++i) {
      const Mesure m = lancer({binaire}, dialogue, dossier);
      temps.push_back(m.secondes);
      pic = std::max(pic, m.kilo_octets);
      if (statut == 0) statut = m.statut;  // the first run that did not end with 0 is shown
      // A floor that failed would make the ratio meaningless: said, and the row still printed.
      for (const auto* mesure : {&compter, &copier}) {
        const Mesure plancher = lancer(*mesure, "", dossier);
        if (plancher.statut != 0) {
          std::cerr << "mesurer: " << mesure->front() << " ended with status " << plancher.statut
                    << " on " << modele << "\n";
        }
        (mesure == &compter ? temps_wc : temps_dd).push_back(plancher.secondes);
      }
      const Mesure avec_dessin = lancer(dessiner, "", dossier);
      temps_svg.push_back(avec_dessin.secondes);
      pic_svg = std::max(pic_svg, avec_dessin.kilo_octets);
      if (statut == 0) statut = avec_dessin.statut;
      temps_json.push_back(lancer(rapporter, "", dossier).secondes);
      temps_html.push_back(lancer(montrer, "", dossier).secondes);
    }
    const auto octets_svg = std::filesystem::file_size(dossier + "/" + modele + ".svg");
    std::ifstream fichier(dossier + "/" + modele + ".wyr");
    const long lignes =
        std::count(std::istreambuf_iterator<char>(fichier), std::istreambuf_iterator<char>(), '\n');
    std::filesystem::remove(dossier + "/" + modele + ".copie.zab");
    const auto octets_page = std::filesystem::file_size(dossier + "/" + modele + ".html");
    const Resume t = resumer(temps), t_wc = resumer(temps_wc), t_dd = resumer(temps_dd),
                 t_svg = resumer(temps_svg), t_json = resumer(temps_json),
                 t_html = resumer(temps_html);
    std::printf(
        "%-11s %8ld  %7.1f %7.1f %7.1f  %7.1f %7.1f %7.1f  %7.1f %7.1f %7.1f %6.2f %8.1f %7d  "
        "%7.1f %7.1f %8.1f %7.2f  %7.1f %6.0f  %7.1f %6.0f %7.2f\n",
        modele.c_str(), lignes, t.minimum, t.mediane, t.maximum, t_wc.minimum, t_wc.mediane,
        t_wc.maximum, t_dd.minimum, t_dd.mediane, t_dd.maximum,
        t.mediane / (t_wc.mediane + t_dd.mediane), static_cast<double>(pic) / 1024.0, statut,
        t_svg.mediane, t_svg.mediane - t.mediane, static_cast<double>(pic_svg) / 1024.0,
        static_cast<double>(octets_svg) / 1e6, t_json.mediane - t.mediane,
        100 * (t_json.mediane - t.mediane) / t.mediane, t_html.mediane - t.mediane,
        100 * (t_html.mediane - t.mediane) / t.mediane, static_cast<double>(octets_page) / 1e6);
  }
  return 0;
}
