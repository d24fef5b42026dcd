// Publication of a counted interval: files, rows, statements and marking, with
// the server's general log showing the statements exactly as sent.
#include "cycle/state.h"
#include "record/record.h"
#include "testdb.h"
#include "worked_example.h"
#include "write_shim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

VKR_USES_DATABASE();

namespace {

const std::string CONS = VKR_CONS_DIR;
const std::string FTP = VKR_FTP_DIR;
// FTP_DIR_Q puts single quotes around the transfer directory for use in the shell commands below.
#define FTP_DIR_Q "'" VKR_FTP_DIR "'"
// This is the picture list as found in the working directory: two quoted names, one per line. Its
// copy must match it byte for byte.
const char *const LIST = "\"a.jpg\"\n\"b.jpg\"\n";

// A full disk for the files under dir, with freeBytes left, while it lives.
struct FullDisk {
  // A negative freeBytes leaves the shim off, so cases that need no full disk pass -1.
  FullDisk(const std::string &dir, long freeBytes) {
    if (freeBytes >= 0) vkrShimFull(dir.c_str(), freeBytes);
  }
  // The shim is turned off on leaving scope whether or not it was on, so a disk is full only
  // inside the block that holds a FullDisk.
  ~FullDisk() { vkrShimOff(); }
};

// Names of the hidden files in a directory, such as temporary files.
std::string hidden(const std::string &dir) {
  std::string names;
  // The result is empty when the directory cannot be opened as well as when it has no hidden
  // names; each name found is followed by a space.
  if (DIR *d = opendir(dir.c_str())) {
    while (struct dirent *e = readdir(d))
      if (e->d_name[0] == '.' && std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
        names += std::string(e->d_name) + " ";
    closedir(d);
  }
  return names;
}

void write(const std::string &path, const std::string &content) {
  FILE *f = std::fopen(path.c_str(), "wb");
  // The ASSERT leaves only this helper, not the calling test; the caller goes on after a failed
  // open.
  ASSERT_NE(f, nullptr) << path;
  std::fputs(content.c_str(), f);
  std::fclose(f);
}

// The worked example's interval, counted, with cameras and a fresh picture list.
struct PublishTest : ::testing::Test {
  std::string out;

  // The order matters. The database and directories are reset first. The working directory becomes
  // the consolidation directory, where the picture list is read. The general log is switched on
  // last, so it holds only statements sent after setup.
  void SetUp() override {
    loadWorkedExample();
    resetDb();
    freshDirs();
    ASSERT_EQ(chdir(VKR_CONS_DIR), 0);
    // This filter bounds the interval's passages. The marking update's expected text below carries
    // it after "where consol=0 and".
    std::snprintf(myGlobalFiltro, sizeof myGlobalFiltro, "%s",
                  "DATAHORA>='2026-12-06 21:45:00' and DATAHORA<='2026-12-06 21:59:59';");
    work_w_imgfile = imgfile_created = imgfile_fresh = 1;
    write(CONS + "sndpct.txt", LIST);
    addPassagem(1, 100, 2, 150, "a.jpg", "2026-12-06 21:45:00");
    addPassagem(2, 100, 2, 150, "b.jpg", "2026-12-06 21:59:59");
    // The third passage lies just past the interval's end, so it must stay unmarked.
    passagensLidas = 2; // the interval's statement gave both
    addPassagem(1, 100, 2, 150, "c.jpg", "2026-12-06 22:00:00"); // next interval
    // Log output goes to a table, so statements() can read the log with a query.
    sql("truncate mysql.general_log; set global log_output='TABLE'; set global general_log=1");
  }
  void TearDown() override { sql("set global general_log=0"); }

  int publish() {
    ::testing::internal::CaptureStdout();
    int r = putAmostra();
    // stdout is flushed before the capture ends, so text still held in its buffer is part of out.
    std::fflush(stdout);
    out = ::testing::internal::GetCapturedStdout();
    return r;
  }

  // Statements this program sent, in order (the tests' own are left out).
  std::vector<std::string> statements() {
    // The log is switched off before it is read, so this query and later test queries are not
    // added to it. Only statements starting with "select *", "insert" or "update" are kept, which
    // drops the tests' own count and argument queries.
    sql("set global general_log=0");
    std::vector<std::string> v;
    for (auto &r : sqlRows("select argument from mysql.general_log where command_type='Query'"
                           " order by event_time")) {
      const std::string &s = r[0];
      if (s.rfind("select *", 0) == 0 || s.rfind("insert", 0) == 0 || s.rfind("update", 0) == 0)
        v.push_back(s);
    }
    return v;
  }

  long long marked() { return sqlInt("select count(*) from passagens where consol=1"); }
};

} // namespace

// The expected statements run in order: the registration check, the amostras row, the FTPfiles row
// for the list copy, then the marking update.
TEST_F(PublishTest, WorkedExample) {
  EXPECT_EQ(publish(), 1);
  EXPECT_EQ(readFile(CONS + "261206214500.txt"), WORKED_EXAMPLE);
  EXPECT_EQ(readFile(FTP + "sndpct_261206214500.txt"), LIST);
  EXPECT_EQ(sqlRows("select ARQUIVO, DATAHORA, ENVIADO from amostras"),
            (Rows{{"261206214500.txt", "2026-12-06 21:45:00", "0"}}));
  EXPECT_EQ(sqlRows("select name, dthr_create, dthr_send_ini, dthr_send_end from FTPfiles"),
            (Rows{{"sndpct_261206214500.txt", "2026-12-06 21:45:00", " ", " "}}));
  EXPECT_EQ(marked(), 2);
  const std::vector<std::string> expected = {
      "select * from amostras where ARQUIVO = '261206214500.txt' limit 1;",
      "insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values ('261206214500.txt', "
      "'2026-12-06 21:45:00', 0)",
      "insert into FTPfiles (name, dthr_create, dthr_send_ini, dthr_send_end) "
      "values('sndpct_261206214500.txt', '2026-12-06 21:45:00', ' ', ' ');",
      "update passagens set consol=1 where consol=0 and DATAHORA>='2026-12-06 21:45:00' and "
      "DATAHORA<='2026-12-06 21:59:59';",
  };
  // The server's log drops a final ";"; the marking's own console line shows it.
  std::vector<std::string> logged = expected;
  for (auto &q : logged)
    if (q.back() == ';') q.pop_back();
  EXPECT_EQ(statements(), logged);
  // The console shows the file step, the record as sent, each picture step, and the marking update
  // with its final ";".
  EXPECT_EQ(out, std::string("\n\nPreparando para gravar arquivo 261206214500.txt"
                             "\n\nBytes a enviar - consolidacao:\n") +
                     WORKED_EXAMPLE +
                     "\nGravando registro para envio de imagens...pronto!!"
                     "\nGravando arquivo para envio das imagens...pronto!!!"
                     "\nTransferindo arquivo para envio das imagens...pronto!!!"
                     "\nPreparando para marcar passagens como consolidadas..."
                     "\nQuery = " + expected[3] + "... pronto!");
}

TEST_F(PublishTest, NamesAlwaysCarryZeroSeconds) {
  // The sample time has 42 seconds, yet the file name and DATAHORA carry zero seconds. With no
  // cameras, no FTPfiles row is made.
  g_year = 26, g_month = 1, g_day = 5, g_hour = 0, g_min = 0, g_sec = 42;
  work_w_imgfile = 0;
  EXPECT_EQ(publish(), 1);
  EXPECT_EQ(sqlRows("select ARQUIVO, DATAHORA from amostras"),
            (Rows{{"260105000000.txt", "2026-01-05 00:00:00"}}));
  EXPECT_NE(readFile(CONS + "260105000000.txt"), "<missing>");
  EXPECT_EQ(sqlInt("select count(*) from FTPfiles"), 0);
}

TEST_F(PublishTest, RegisteredIntervalIsRefusedAndItsLeftoversMarked) {
  // The interval is already registered with ENVIADO 1. Publication is refused, and the earlier
  // file and row stay as they were. The interval's passages are still marked, and the next
  // interval's c.jpg is not.
  sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values "
      "('261206214500.txt', '2026-12-06 21:45:00', 1)");
  write(CONS + "261206214500.txt", "published earlier");
  work_w_imgfile = 0;
  EXPECT_EQ(publish(), AMOSTRA_EXISTENTE);
  EXPECT_EQ(out, "\n\nImpossivel gravar arquivo 261206214500.txt como amostra. O mesmo ja "
                 "existe!!!"
                 "\n\nAmostra 261206214500.txt ja registrada: 2 passagens restantes do intervalo "
                 "marcadas como consolidadas!");
  EXPECT_EQ(readFile(CONS + "261206214500.txt"), "published earlier");
  EXPECT_EQ(sqlRows("select ARQUIVO, ENVIADO from amostras"),
            (Rows{{"261206214500.txt", "1"}}));
  EXPECT_EQ(sqlInt("select count(*) from FTPfiles"), 0);
  EXPECT_EQ(readFile(FTP + "sndpct_261206214500.txt"), "<missing>");
  EXPECT_EQ(marked(), 2);
  EXPECT_EQ(sqlInt("select consol from passagens where img_file='c.jpg'"), 0);
}

// A publication cut after its registration (by a kill, a power loss) left the
// interval's passages unmarked and its picture list unqueued or uncopied. The
// pass that finds it registered queues the list it has just written, unless the
// sender already has it.
TEST_F(PublishTest, RegisteredIntervalGetsTheListItsCutPublicationLeftBehind) {
  const std::string copy = FTP + "sndpct_261206214500.txt";
  const std::string queue =
      "\nGravando registro para envio de imagens...pronto!!"
      "\nGravando arquivo para envio das imagens...pronto!!!"
      "\nTransferindo arquivo para envio das imagens...pronto!!!";
  // When an FTPfiles row already exists, only the steps from writing the list onward are expected,
  // because the queueing step is skipped.
  const std::string copyAgain = queue.substr(queue.find("\nGravando arquivo"));
  struct {
    const char *name;
    int cameras, fresh;
    // A blank dthr_send_ini marks a row not yet taken by the sender. A time there means the sender
    // took it, and no new copy is made.
    const char *row;      // dthr_send_ini of an FTPfiles row already there, or nullptr
    const char *copied;   // content of a copy already there, or nullptr
    std::string message;  // between the refusal and the marking
    const char *copyAfter;
  } cases[] = {
      {"cut before its list was queued", 1, 1, nullptr, nullptr, queue, LIST},
      {"cut before its list was copied", 1, 1, " ", nullptr, copyAgain, LIST},
      {"queued and copied", 1, 1, " ", "sent list", "", "sent list"},
      {"taken by the sender", 1, 1, "2026-12-06 22:01:00", nullptr, "", "<missing>"},
      {"list of this pass not written", 1, 0, nullptr, nullptr, "", "<missing>"},
      {"no cameras", 0, 0, nullptr, nullptr, "", "<missing>"},
      {"cameras negative: none", -1, 1, nullptr, nullptr, "", "<missing>"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so each one clears the tables, the marks and the directories
    // first.
    sql("truncate amostras; truncate FTPfiles; update passagens set consol=0");
    freshDirs();
    ASSERT_EQ(chdir(VKR_CONS_DIR), 0);
    write(CONS + "sndpct.txt", LIST);
    sql("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values "
        "('261206214500.txt', '2026-12-06 21:45:00', 0)");
    if (c.row)
      sql(std::string("insert into FTPfiles (name, dthr_create, dthr_send_ini, dthr_send_end) "
                      "values ('sndpct_261206214500.txt', '2026-12-06 21:45:00', '") +
          c.row + "', ' ')");
    if (c.copied) write(copy, c.copied);
    work_w_imgfile = c.cameras;
    imgfile_fresh = c.fresh;

    EXPECT_EQ(publish(), AMOSTRA_EXISTENTE);
    EXPECT_EQ(out, "\n\nImpossivel gravar arquivo 261206214500.txt como amostra. O mesmo ja "
                   "existe!!!" +
                       c.message +
                       "\n\nAmostra 261206214500.txt ja registrada: 2 passagens restantes do "
                       "intervalo marcadas como consolidadas!");
    EXPECT_EQ(readFile(copy), c.copyAfter);
    // A row is expected when one was already there or when this pass printed the full queueing
    // steps.
    const bool queued = c.row || c.message == queue;
    EXPECT_EQ(sqlRows("select name, dthr_create from FTPfiles"),
              queued ? (Rows{{"sndpct_261206214500.txt", "2026-12-06 21:45:00"}}) : Rows{});
    EXPECT_EQ(sqlInt("select count(*) from amostras"), 1);
    EXPECT_EQ(marked(), 2);
  }
}

// A passage stored into the interval after its statement was answered is
// marked with it, uncounted: the console names it.
TEST_F(PublishTest, PassagesStoredDuringThePublicationAreReported) {
  // Inserting the amostras row fires the trigger. It adds a passage inside the interval after the
  // interval's count was fixed at 2, so 3 are marked and the console reports 1 uncounted.
  sql("create trigger late_passage after insert on amostras for each row "
      "insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA) "
      "values (1, 100, 2, 150, 'late.jpg', '2026-12-06 21:50:00')");
  EXPECT_EQ(publish(), AMOSTRA_PUBLICADA);
  sql("drop trigger late_passage");
  EXPECT_EQ(marked(), 3);
  const std::string end = "... pronto!\n\nAtencao! 1 passagens chegaram durante a consolidacao e "
                          "foram marcadas sem contagem!";
  ASSERT_GE(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

TEST_F(PublishTest, UnregisteredFileOfTheSameNameIsOverwritten) {
  // The leftover text is longer than the record, so the exact comparison also shows the file was
  // truncated, not overwritten in place.
  write(CONS + "261206214500.txt", "left by a run that stopped before registering it, longer");
  EXPECT_EQ(publish(), 1);
  EXPECT_EQ(readFile(CONS + "261206214500.txt"), WORKED_EXAMPLE);
  EXPECT_EQ(sqlInt("select count(*) from amostras"), 1);
}

TEST_F(PublishTest, RecordFileThatCannotBeWrittenPublishesNothing) {
  struct {
    const char *name;
    const char *setup;    // shell command run in the consolidation directory
    long freeBytes;       // left on a full disk, or -1
    const char *message;  // expected after "Preparando para gravar arquivo ..."
  } cases[] = {
      // Missing directory: refused silently.
      {"missing directory", "rm -rf \"$PWD\"", -1, ""},
      // A full disk: the partial file is removed and the failure said.
      {"disk full", "true", 100,
       "\n\nErro ao gravar arquivo " VKR_CONS_DIR "261206214500.txt: No space left on device"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    freshDirs();
    ASSERT_EQ(chdir(VKR_CONS_DIR), 0);
    ASSERT_EQ(std::system(c.setup), 0);
    {
      // The disk is full only while publish runs; the checks after the block see the real disk.
      FullDisk full(CONS, c.freeBytes);
      EXPECT_EQ(publish(), 0);
    }
    EXPECT_EQ(out, std::string("\n\nPreparando para gravar arquivo 261206214500.txt") + c.message);
    EXPECT_EQ(sqlInt("select count(*) from amostras"), 0);
    EXPECT_EQ(sqlInt("select count(*) from FTPfiles"), 0);
    EXPECT_EQ(marked(), 0);
    // Neither the record file nor a hidden temporary may remain, so a later pass sees no leftover
    // file.
    EXPECT_EQ(access((CONS + "261206214500.txt").c_str(), F_OK), -1) << "nothing left behind";
    EXPECT_EQ(hidden(CONS), "") << "no temporary file left behind";
  }
}

TEST_F(PublishTest, PictureStepVariants) {
  struct {
    const char *name;
    int created, fresh;
    bool listInCwd;
    bool queued, copied;
    const char *message; // between the record and the marking
  } cases[] = {
      {"no list yet in this process", 0, 0, true, false, false, ""},
      {"list left from an earlier interval", 1, 0, true, false, false,
       "\nLista de imagens nao criada para este intervalo: nenhuma imagem enviada!"},
      {"list missing from the working directory", 1, 1, false, true, false,
       "\nGravando registro para envio de imagens...pronto!!"
       "\nGravando arquivo para envio das imagens...Erro!!!\nImpossivel continuar sem arquivo com "
       "lista das imagens! Adeus!!! \nContate a equipe de manutencao de campo: "
       "manutencao@example.com\n"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    resetDb();
    freshDirs();
    addPassagem(1, 100, 2, 150, "a.jpg", "2026-12-06 21:50:00");
    if (c.listInCwd) write(CONS + "sndpct.txt", LIST);
    imgfile_created = c.created;
    imgfile_fresh = c.fresh;
    EXPECT_EQ(publish(), 1);
    EXPECT_EQ(sqlInt("select count(*) from FTPfiles"), c.queued ? 1 : 0);
    EXPECT_EQ(readFile(FTP + "sndpct_261206214500.txt") != "<missing>", c.copied);
    EXPECT_EQ(marked(), 1);
    const std::string before = std::string(WORKED_EXAMPLE) + c.message +
                               "\nPreparando para marcar passagens como consolidadas...";
    EXPECT_NE(out.find(before), std::string::npos) << out;
  }
}

TEST_F(PublishTest, DatabaseFailuresEndTheProcess) {
  using ::testing::ExitedWithCode;
  // Each EXPECT_EXIT runs the call in a child that must exit with 1 and print the server's error.
  // The schema is broken for one statement at a time and restored in turn, so each call reaches
  // its own failing statement. A five-character ARQUIVO cannot hold the record's file name.
  sql("set global general_log=0; alter table amostras modify ARQUIVO varchar(5) not null");
  EXPECT_EXIT(putAmostra(), ExitedWithCode(1),
              "^Data too long for column 'ARQUIVO' at row 1\nsqlquery INSERT Amostras: .*\n$");
  sql("rename table FTPfiles to FTPfiles_x");
  EXPECT_EXIT(ins_FTP_filename("x.txt", "2026-12-06 21:45:00"), ExitedWithCode(1),
              "^Table 'VKR.FTPfiles' doesn't exist\n$");
  sql("rename table FTPfiles_x to FTPfiles; alter table passagens change consol consolx int");
  EXPECT_EXIT(marcaPassagens(), ExitedWithCode(1),
              "^Unknown column 'consol' in '[^']*'\nsqlquery UPDATE Passagens: .*\n$");
  sql("alter table passagens change consolx consol int not null default 0; drop table amostras");
  EXPECT_EXIT(nexistViduzevazcao("x.txt"), ExitedWithCode(1),
              "^Table 'VKR.amostras' doesn't exist\nsqlquery SELECT Amostras: .*\n$");
  // amostras is recreated after the last case, so later tests find the table.
  sql("create table amostras (id bigint not null auto_increment primary key, ARQUIVO varchar(64)"
      " not null, DATAHORA datetime not null, ENVIADO int not null default 0)");
}

// A copy that fails (a missing or full transfer directory, a copy name taken)
// is named on the console and leaves the interval's passages unmarked, with no
// partial file under any name. The passes that find the interval registered
// copy it again, failing the same way while the fault lasts; once it is
// mended, exactly one copy, one FTPfiles row and one record arrive.
TEST_F(PublishTest, FailedListCopyLeavesTheIntervalForALaterPass) {
  std::string list;
  // Each line is 21 bytes, so the list is 300 × 21 = 6300 bytes. That is more than the 1000 bytes
  // left in the full-disk case, so writing the copy fails there.
  for (int i = 0; i < 300; ++i) list += "\"picture_" + std::to_string(100000 + i) + ".jpg\"\n";
  const std::string copy = FTP + "sndpct_261206214500.txt";
  // The copy is written under this hidden name and then renamed. Each reason names the step that
  // failed: creating the file, writing it, or renaming it.
  const std::string temp = FTP + ".sndpct_261206214500.txt.tmp";
  struct {
    const char *name;
    const char *broken, *mended; // shell commands
    long freeBytes;              // left on a full disk, or -1
    std::string reason;          // after "Erro!!! Impossivel "
  } cases[] = {
      {"transfer directory missing", "rm -rf " FTP_DIR_Q, "mkdir -p " VKR_FTP_DIR, -1,
       "criar " + temp + ": No such file or directory"},
      {"transfer directory full", "true", "true", 1000,
       "gravar " + temp + ": No space left on device"},
      {"copy name taken by a directory", "mkdir -p " FTP_DIR_Q "sndpct_261206214500.txt/x",
       "rm -r " FTP_DIR_Q "sndpct_261206214500.txt", -1,
       "renomear " + temp + " para " + copy + ": Is a directory"},
  };
  const std::string failed = "\nTransferindo arquivo para envio das imagens...Erro!!! Impossivel ";
  const std::string kept = "! Passagens mantidas para nova tentativa!";
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    resetDb();
    freshDirs();
    addPassagem(1, 100, 2, 150, "a.jpg", "2026-12-06 21:45:00");
    addPassagem(2, 100, 2, 150, "b.jpg", "2026-12-06 21:59:59");
    write(CONS + "sndpct.txt", list);
    ASSERT_EQ(chdir(VKR_CONS_DIR), 0);
    ASSERT_EQ(std::system(c.broken), 0);
    // The first pass registers the interval and fails the copy. The second finds it registered and
    // fails the same way. Each pass leaves one amostras row and one FTPfiles row, and no passage
    // marked.
    for (int pass = 1; pass <= 2; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      {
        FullDisk full(FTP, c.freeBytes);
        EXPECT_EQ(publish(), AMOSTRA_FALHOU);
      }
      const std::string end = failed + c.reason + kept;
      ASSERT_GE(out.size(), end.size()) << out;
      EXPECT_EQ(out.substr(out.size() - end.size()), end);
      EXPECT_EQ(marked(), 0);
      EXPECT_EQ(sqlInt("select count(*) from amostras"), 1);
      EXPECT_EQ(sqlInt("select count(*) from FTPfiles"), 1);
      struct stat st;
      // In the third case a directory holds the copy's name, so the check is that no regular file
      // exists there.
      EXPECT_FALSE(stat(copy.c_str(), &st) == 0 && S_ISREG(st.st_mode)) << "no copy";
      EXPECT_EQ(hidden(FTP), "");
    }
    ASSERT_EQ(std::system(c.mended), 0);
    // Once the fault is mended, the registered interval is refused as existing, but its list is
    // copied, its passages marked and its record left as the worked example.
    EXPECT_EQ(publish(), AMOSTRA_EXISTENTE);
    EXPECT_NE(out.find("\nTransferindo arquivo para envio das imagens...pronto!!!"),
              std::string::npos)
        << out;
    EXPECT_EQ(readFile(copy), list);
    EXPECT_EQ(hidden(FTP), "");
    EXPECT_EQ(sqlInt("select count(*) from FTPfiles"), 1);
    EXPECT_EQ(sqlInt("select count(*) from amostras"), 1);
    EXPECT_EQ(readFile(CONS + "261206214500.txt"), WORKED_EXAMPLE);
    EXPECT_EQ(marked(), 2);
  }
}
