-- Passages for the example configuration (sql/example_config.sql, loaded first):
-- from 40 minutes ago to 8 minutes ahead (the detectors keep counting).
insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA)
  select 1 + seq % 4, 70 + (seq * 37) % 160, if(seq % 9 = 0, 3, 2), 90 + (seq * 53) % 500,
         concat('pista', 1 + seq % 4, '_', seq, '.jpg'),
         now() - interval 2400 second + interval seq * 17 second
  from seq_1_to_170;
-- Rows the start-up purge removes: a lane the counter does not have, a zero time.
insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA) values
  (9, 100, 2, 150, 'x.jpg', now() - interval 1000 second),
  (2, 0, 2, 150, 'y.jpg', now() - interval 900 second);
