-- A small four-lane counter with cameras on lanes 1 and 3, a 5-minute period and
-- passages from 40 minutes ago to 8 minutes ahead (the detectors keep counting).
insert into configs values (1, 4, 1, 1, 0, 0, 0, 0, 5, 0, 0);
insert into rede values (37);
insert into tempos values (5);
insert into faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO) values
  (1, 300, 0, 0), (1, 300, 0, 0), (1, 250, 0, 1), (1, 250, 0, 1);
insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values
  (0, 250, 0), (250, 600, 0), (600, 900, 3), (900, 1300, 3), (1300, 1800, 7),
  (1800, 2500, 7), (2500, 3000, 7), (3000, 4000, 7), (0, 0, 0), (0, 0, 0);
insert into IPcam (ATIVA) values (1), (0), (1), (0);
insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA)
  select 1 + seq % 4, 70 + (seq * 37) % 160, if(seq % 9 = 0, 3, 2), 90 + (seq * 53) % 500,
         concat('pista', 1 + seq % 4, '_', seq, '.jpg'),
         now() - interval 2400 second + interval seq * 17 second
  from seq_1_to_170;
-- Rows the start-up purge removes: a lane the counter does not have, a zero time.
insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA) values
  (9, 100, 2, 150, 'x.jpg', now() - interval 1000 second),
  (2, 0, 2, 150, 'y.jpg', now() - interval 900 second);
