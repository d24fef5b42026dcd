-- Database VKR: every table and column that viduzevazVKR reads or writes.
-- The program never creates or alters a table; this file is for installation,
-- tests and the demo.
CREATE DATABASE IF NOT EXISTS VKR;
USE VKR;

-- Exactly one row is expected, with ID = 1.
CREATE TABLE IF NOT EXISTS configs (
  ID            INT NOT NULL PRIMARY KEY,
  NR_PISTAS     INT,           -- lanes in use, 1 to 8
  piezo         INT,           -- nonzero: axle sensors present
  campres       INT,           -- above 0: IP cameras installed
  fator_me40    INT,           -- speed correction per band, percent
  fator_40_60   INT,
  fator_60_80   INT,
  fator_80_100  INT,
  fator_100_120 INT,
  fator_120_140 INT,
  fator_ma140   INT
);

CREATE TABLE IF NOT EXISTS rede (
  IDVK INT                     -- equipment identifier written into every record
);

-- Row order matters: the n-th row is category n (at most 10).
CREATE TABLE IF NOT EXISTS categorias (
  id        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  COMPR_MIN INT,               -- cm, exclusive
  COMPR_MAX INT,               -- cm, inclusive
  EIXOS     INT                -- axle mask
);

-- Row order matters: the n-th row is lane n (at most 8).
CREATE TABLE IF NOT EXISTS faixas (
  id         INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ATIVA      INT,
  DISTANCIA  INT,              -- detector spacing, cm
  VIRTUAL_FX INT,
  SENTIDO    INT
);

CREATE TABLE IF NOT EXISTS tempos (
  TEMPO_AMOSTRA INT            -- sample period, minutes
);

-- Row order matters: the n-th row is the camera of lane n (at most 8).
CREATE TABLE IF NOT EXISTS IPcam (
  id    INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ATIVA INT                    -- 1: camera active; NULL counts as 0
);

-- Filled by the detectors' software.
CREATE TABLE IF NOT EXISTS passagens (
  id       BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  NR_PISTA INT,                -- lane, 1-based
  TVEL     INT,                -- ms over the detector spacing
  NR_EIXOS INT,                -- axles counted
  TOCUP    INT,                -- ms of detector occupancy
  img_file VARCHAR(1024),      -- picture name
  DATAHORA DATETIME NOT NULL,
  consol   INT NOT NULL DEFAULT 0,
  -- Keeps the oldest-unconsolidated search and the interval statement cheap
  -- however many consolidated rows the table has accumulated.
  KEY consol_datahora (consol, DATAHORA)
);

-- Records written, for the record sender.
CREATE TABLE IF NOT EXISTS amostras (
  id       BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ARQUIVO  VARCHAR(64) NOT NULL,
  DATAHORA DATETIME NOT NULL,
  ENVIADO  INT NOT NULL DEFAULT 0,
  KEY arquivo (ARQUIVO)
);

-- Files queued for the FTP sender.
CREATE TABLE IF NOT EXISTS FTPfiles (
  id            BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name          VARCHAR(255) NOT NULL,
  dthr_create   DATETIME NOT NULL,
  dthr_send_ini VARCHAR(32),
  dthr_send_end VARCHAR(32)
);
