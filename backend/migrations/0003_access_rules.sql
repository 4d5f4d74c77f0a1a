-- Who may touch which rows: row-level security on every table of the REST interface. A rule that
-- is missing allows nothing; `service_role` passes every rule. Checks that look at other tables
-- go through the functions below, which read those tables without their own rules (a rule that
-- reads its own table through its rules would never end). Every statement may run again without
-- effect.

CREATE OR REPLACE FUNCTION quillmoth_private.owns_sketch(sketch uuid) RETURNS boolean
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = '' AS $$
  SELECT EXISTS (SELECT 1 FROM public.sketches k WHERE k.id = sketch AND k.user_id = auth.uid())
$$;

CREATE OR REPLACE FUNCTION quillmoth_private.in_session(session uuid) RETURNS boolean
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = '' AS $$
  SELECT EXISTS (SELECT 1 FROM public.sketch_live_sessions s WHERE s.id = session
                   AND s.host_user_id = auth.uid())
      OR EXISTS (SELECT 1 FROM public.sketch_live_participants p WHERE p.session_id = session
                   AND p.user_id = auth.uid())
$$;

-- A sketch's content is readable by its owner, by recipients of a pending or accepted share of
-- it, and by the participants of an active live session on it.
CREATE OR REPLACE FUNCTION quillmoth_private.reads_sketch(sketch uuid, owner uuid)
  RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = '' AS $$
  SELECT owner = auth.uid()
      OR EXISTS (SELECT 1 FROM public.sketch_shares s WHERE s.sketch_id = sketch
                   AND s.recipient_id = auth.uid() AND s.status IN ('pending', 'accepted'))
      OR EXISTS (SELECT 1 FROM public.sketch_live_sessions ls
                   JOIN public.sketch_live_participants p ON p.session_id = ls.id
                 WHERE ls.sketch_id = sketch AND ls.status = 'active' AND p.user_id = auth.uid())
$$;

REVOKE ALL ON FUNCTION quillmoth_private.owns_sketch(uuid), quillmoth_private.in_session(uuid),
  quillmoth_private.reads_sketch(uuid, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION quillmoth_private.owns_sketch(uuid), quillmoth_private.in_session(uuid),
  quillmoth_private.reads_sketch(uuid, uuid) TO anon, authenticated, service_role;

ALTER TABLE public.users ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.sketches ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.sketch_public_links ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.sketch_live_sessions ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.sketch_live_participants ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.sketch_live_invites ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.sketch_shares ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.user_brushes ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.community_brushes ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.community_brush_hearts ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.community_brush_downloads ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.user_fonts ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.community_fonts ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.community_font_hearts ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.community_font_downloads ENABLE ROW LEVEL SECURITY;

-- Profiles: everyone signed in reads them; each user writes only their own.
DROP POLICY IF EXISTS users_read ON public.users;
CREATE POLICY users_read ON public.users FOR SELECT TO authenticated
  USING (auth.uid() IS NOT NULL);
DROP POLICY IF EXISTS users_insert ON public.users;
CREATE POLICY users_insert ON public.users FOR INSERT TO authenticated
  WITH CHECK (id = auth.uid());
DROP POLICY IF EXISTS users_update ON public.users;
CREATE POLICY users_update ON public.users FOR UPDATE TO authenticated
  USING (id = auth.uid()) WITH CHECK (id = auth.uid());

DROP POLICY IF EXISTS sketches_read ON public.sketches;
CREATE POLICY sketches_read ON public.sketches FOR SELECT TO authenticated
  USING (quillmoth_private.reads_sketch(id, user_id));

-- Rows that belong to one user, written by that user alone.
DO $$
DECLARE
  owned text;
BEGIN
  FOREACH owned IN ARRAY ARRAY['sketches', 'user_brushes', 'user_fonts', 'community_brushes',
                               'community_fonts'] LOOP
    EXECUTE format('DROP POLICY IF EXISTS %I ON public.%I', owned || '_insert', owned);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated '
                   'WITH CHECK (user_id = auth.uid())', owned || '_insert', owned);
    EXECUTE format('DROP POLICY IF EXISTS %I ON public.%I', owned || '_update', owned);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated '
                   'USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid())',
                   owned || '_update', owned);
    EXECUTE format('DROP POLICY IF EXISTS %I ON public.%I', owned || '_delete', owned);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated '
                   'USING (user_id = auth.uid())', owned || '_delete', owned);
  END LOOP;
END
$$;

DROP POLICY IF EXISTS user_brushes_read ON public.user_brushes;
CREATE POLICY user_brushes_read ON public.user_brushes FOR SELECT TO authenticated
  USING (user_id = auth.uid());
DROP POLICY IF EXISTS user_fonts_read ON public.user_fonts;
CREATE POLICY user_fonts_read ON public.user_fonts FOR SELECT TO authenticated
  USING (user_id = auth.uid());

-- Community items, their hearts and downloads are read by everyone signed in; hearts and
-- downloads are recorded only as oneself and never changed.
DO $$
DECLARE
  shared text;
BEGIN
  FOREACH shared IN ARRAY ARRAY['community_brushes', 'community_fonts', 'community_brush_hearts',
                                'community_brush_downloads', 'community_font_hearts',
                                'community_font_downloads'] LOOP
    EXECUTE format('DROP POLICY IF EXISTS %I ON public.%I', shared || '_read', shared);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated '
                   'USING (auth.uid() IS NOT NULL)', shared || '_read', shared);
  END LOOP;
  FOREACH shared IN ARRAY ARRAY['community_brush_hearts', 'community_brush_downloads',
                                'community_font_hearts', 'community_font_downloads'] LOOP
    EXECUTE format('DROP POLICY IF EXISTS %I ON public.%I', shared || '_insert', shared);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated '
                   'WITH CHECK (user_id = auth.uid())', shared || '_insert', shared);
  END LOOP;
END
$$;

-- A public link is managed by the owner of its sketch.
DROP POLICY IF EXISTS sketch_public_links_read ON public.sketch_public_links;
CREATE POLICY sketch_public_links_read ON public.sketch_public_links FOR SELECT TO authenticated
  USING (quillmoth_private.owns_sketch(sketch_id));
DROP POLICY IF EXISTS sketch_public_links_insert ON public.sketch_public_links;
CREATE POLICY sketch_public_links_insert ON public.sketch_public_links FOR INSERT TO authenticated
  WITH CHECK (quillmoth_private.owns_sketch(sketch_id) AND user_id = auth.uid());
DROP POLICY IF EXISTS sketch_public_links_update ON public.sketch_public_links;
CREATE POLICY sketch_public_links_update ON public.sketch_public_links FOR UPDATE TO authenticated
  USING (quillmoth_private.owns_sketch(sketch_id))
  WITH CHECK (quillmoth_private.owns_sketch(sketch_id) AND user_id = auth.uid());
DROP POLICY IF EXISTS sketch_public_links_delete ON public.sketch_public_links;
CREATE POLICY sketch_public_links_delete ON public.sketch_public_links FOR DELETE TO authenticated
  USING (quillmoth_private.owns_sketch(sketch_id));

-- Live sessions, participants and invites are written by the web API (the service) only.
DROP POLICY IF EXISTS sketch_live_sessions_read ON public.sketch_live_sessions;
CREATE POLICY sketch_live_sessions_read ON public.sketch_live_sessions FOR SELECT TO authenticated
  USING (quillmoth_private.in_session(id));
DROP POLICY IF EXISTS sketch_live_participants_read ON public.sketch_live_participants;
CREATE POLICY sketch_live_participants_read ON public.sketch_live_participants
  FOR SELECT TO authenticated USING (quillmoth_private.in_session(session_id));
DROP POLICY IF EXISTS sketch_live_invites_read ON public.sketch_live_invites;
CREATE POLICY sketch_live_invites_read ON public.sketch_live_invites FOR SELECT TO authenticated
  USING (sender_id = auth.uid() OR recipient_id = auth.uid());

-- A share is made by the sketch's owner for another user and answered through the web API; the
-- sender may withdraw it.
DROP POLICY IF EXISTS sketch_shares_read ON public.sketch_shares;
CREATE POLICY sketch_shares_read ON public.sketch_shares FOR SELECT TO authenticated
  USING (sender_id = auth.uid() OR recipient_id = auth.uid());
DROP POLICY IF EXISTS sketch_shares_insert ON public.sketch_shares;
CREATE POLICY sketch_shares_insert ON public.sketch_shares FOR INSERT TO authenticated
  WITH CHECK (sender_id = auth.uid() AND recipient_id <> auth.uid() AND status = 'pending'
              AND quillmoth_private.owns_sketch(sketch_id));
DROP POLICY IF EXISTS sketch_shares_delete ON public.sketch_shares;
CREATE POLICY sketch_shares_delete ON public.sketch_shares FOR DELETE TO authenticated
  USING (sender_id = auth.uid());
