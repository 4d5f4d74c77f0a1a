


SET statement_timeout = 0;
SET lock_timeout = 0;
SET idle_in_transaction_session_timeout = 0;
SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;
SELECT pg_catalog.set_config('search_path', '', false);
SET check_function_bodies = false;
SET xmloption = content;
SET client_min_messages = warning;
SET row_security = off;


CREATE SCHEMA auth;



CREATE SCHEMA quillmoth_backend;



CREATE SCHEMA quillmoth_private;



CREATE FUNCTION auth.jwt() RETURNS jsonb
    LANGUAGE sql STABLE
    AS $$
      SELECT coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
    $$;



CREATE FUNCTION auth.uid() RETURNS uuid
    LANGUAGE sql STABLE
    AS $$
      SELECT nullif(auth.jwt() ->> 'sub', '')::uuid
    $$;



CREATE FUNCTION quillmoth_private.add_profile() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
BEGIN
  INSERT INTO public.users (id) VALUES (NEW.id) ON CONFLICT (id) DO NOTHING;
  RETURN NEW;
END
$$;



CREATE FUNCTION quillmoth_private.announce_change() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
DECLARE
  change jsonb := jsonb_build_object(
    'table', TG_TABLE_NAME,
    'type', TG_OP,
    'record', CASE WHEN TG_OP = 'DELETE' THEN NULL ELSE to_jsonb(NEW) END,
    'old_record', CASE WHEN TG_OP = 'INSERT' THEN NULL ELSE to_jsonb(OLD) END);
  text_form text := change::text;
  kept bigint;
BEGIN
  -- A notification holds at most 8000 bytes.
  IF octet_length(text_form) > 7900 THEN
    INSERT INTO quillmoth_private.kept_messages (payload) VALUES (change) RETURNING id INTO kept;
    text_form := jsonb_build_object('ref', kept)::text;
  END IF;
  PERFORM pg_notify('quillmoth_changes', text_form);
  RETURN NULL;
END
$$;



CREATE FUNCTION quillmoth_private.in_session(session uuid) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
  SELECT EXISTS (SELECT 1 FROM public.sketch_live_sessions s WHERE s.id = session
                   AND s.host_user_id = auth.uid())
      OR EXISTS (SELECT 1 FROM public.sketch_live_participants p WHERE p.session_id = session
                   AND p.user_id = auth.uid())
$$;



CREATE FUNCTION quillmoth_private.mirror_account() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    INSERT INTO auth.users (id, email, created_at, updated_at)
      VALUES (NEW.id::uuid, NEW.email, NEW.created_at::timestamptz, NEW.updated_at::timestamptz);
  ELSIF TG_OP = 'UPDATE' THEN
    UPDATE auth.users SET email = NEW.email, updated_at = NEW.updated_at::timestamptz
      WHERE id = NEW.id::uuid;
  ELSE
    DELETE FROM auth.users WHERE id = OLD.id::uuid;
  END IF;
  RETURN NULL;
END
$$;



CREATE FUNCTION quillmoth_private.only_counts_for_others() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
BEGIN
  IF current_user <> 'authenticated' THEN
    RETURN NEW;
  END IF;
  IF OLD.user_id IS DISTINCT FROM auth.uid() THEN
    IF (to_jsonb(NEW) - 'hearts_count' - 'downloads_count')
       IS DISTINCT FROM (to_jsonb(OLD) - 'hearts_count' - 'downloads_count') THEN
      RETURN NULL;
    END IF;
  ELSIF NEW.user_id IS DISTINCT FROM auth.uid() THEN
    RAISE EXCEPTION 'new row violates row-level security policy for table "%"', TG_TABLE_NAME
      USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;



CREATE FUNCTION quillmoth_private.owns_sketch(sketch uuid) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
  SELECT EXISTS (SELECT 1 FROM public.sketches k WHERE k.id = sketch AND k.user_id = auth.uid())
$$;



CREATE FUNCTION quillmoth_private.reads_sketch(sketch uuid, owner uuid) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
  SELECT owner = auth.uid()
      OR EXISTS (SELECT 1 FROM public.sketch_shares s WHERE s.sketch_id = sketch
                   AND s.recipient_id = auth.uid() AND s.status IN ('pending', 'accepted'))
      OR EXISTS (SELECT 1 FROM public.sketch_live_sessions ls
                   JOIN public.sketch_live_participants p ON p.session_id = ls.id
                 WHERE ls.sketch_id = sketch AND ls.status = 'active' AND p.user_id = auth.uid())
$$;



CREATE FUNCTION quillmoth_private.recount_item() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $_$
DECLARE
  counted bigint;
BEGIN
  EXECUTE format('SELECT count(*) FROM public.%I WHERE %I = $1', TG_ARGV[0], TG_ARGV[2])
    INTO counted USING NEW.id;
  NEW.hearts_count := counted;
  EXECUTE format('SELECT count(*) FROM public.%I WHERE %I = $1', TG_ARGV[1], TG_ARGV[2])
    INTO counted USING NEW.id;
  NEW.downloads_count := counted;
  RETURN NEW;
END
$_$;



CREATE FUNCTION quillmoth_private.touch_counted_item() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $_$
DECLARE
  item uuid := ((CASE WHEN TG_OP = 'DELETE' THEN to_jsonb(OLD) ELSE to_jsonb(NEW) END)
                ->> TG_ARGV[1])::uuid;
BEGIN
  EXECUTE format('UPDATE public.%I SET id = id WHERE id = $1', TG_ARGV[0]) USING item;
  RETURN NULL;
END
$_$;


SET default_tablespace = '';

SET default_table_access_method = heap;


CREATE TABLE auth.users (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    email text,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL
);



CREATE TABLE public.community_brush_downloads (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    brush_id uuid NOT NULL,
    user_id uuid DEFAULT auth.uid() NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL
);



CREATE TABLE public.community_brush_hearts (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    brush_id uuid NOT NULL,
    user_id uuid DEFAULT auth.uid() NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL
);



CREATE TABLE public.community_brushes (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    user_id uuid DEFAULT auth.uid() NOT NULL,
    local_brush_id text,
    name text NOT NULL,
    description text,
    settings jsonb,
    preview_data_url text,
    author_display_name text,
    author_avatar_url text,
    hearts_count bigint DEFAULT 0 NOT NULL,
    downloads_count bigint DEFAULT 0 NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT community_brushes_author_avatar_url_check CHECK (((octet_length(author_avatar_url) <= 2048) AND (author_avatar_url ~* '^https?://[^[:cntrl:] ]*$'::text))),
    CONSTRAINT community_brushes_author_display_name_check CHECK ((octet_length(author_display_name) <= 100))
);



CREATE TABLE public.community_font_downloads (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    font_id uuid NOT NULL,
    user_id uuid DEFAULT auth.uid() NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL
);



CREATE TABLE public.community_font_hearts (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    font_id uuid NOT NULL,
    user_id uuid DEFAULT auth.uid() NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL
);



CREATE TABLE public.community_fonts (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    user_id uuid DEFAULT auth.uid() NOT NULL,
    local_font_id text,
    name text NOT NULL,
    description text,
    font_style text,
    file_url text,
    file_key text,
    file_name text,
    author_display_name text,
    author_avatar_url text,
    hearts_count bigint DEFAULT 0 NOT NULL,
    downloads_count bigint DEFAULT 0 NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT community_fonts_author_avatar_url_check CHECK (((octet_length(author_avatar_url) <= 2048) AND (author_avatar_url ~* '^https?://[^[:cntrl:] ]*$'::text))),
    CONSTRAINT community_fonts_author_display_name_check CHECK ((octet_length(author_display_name) <= 100))
);



CREATE TABLE public.sketch_live_invites (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    session_id uuid NOT NULL,
    sender_id uuid DEFAULT auth.uid() NOT NULL,
    recipient_id uuid NOT NULL,
    status text DEFAULT 'pending'::text NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL
);



CREATE TABLE public.sketch_live_participants (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    session_id uuid NOT NULL,
    user_id uuid DEFAULT auth.uid() NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL
);



CREATE TABLE public.sketch_live_sessions (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    sketch_id uuid NOT NULL,
    host_user_id uuid DEFAULT auth.uid() NOT NULL,
    token text NOT NULL,
    status text DEFAULT 'active'::text NOT NULL,
    last_active_at timestamp with time zone,
    ended_at timestamp with time zone,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT sketch_live_sessions_token_check CHECK ((token ~ '^[0-9a-f]{32}$'::text))
);



CREATE TABLE public.sketch_public_links (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    sketch_id uuid NOT NULL,
    user_id uuid DEFAULT auth.uid() NOT NULL,
    token text NOT NULL,
    enabled boolean DEFAULT false NOT NULL,
    view_count bigint DEFAULT 0 NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT sketch_public_links_token_check CHECK ((token ~ '^[0-9a-f]{32}$'::text))
);



CREATE TABLE public.sketch_shares (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    sketch_id uuid NOT NULL,
    sender_id uuid DEFAULT auth.uid() NOT NULL,
    recipient_id uuid NOT NULL,
    status text DEFAULT 'pending'::text NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL
);



CREATE TABLE public.sketches (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    user_id uuid DEFAULT auth.uid() NOT NULL,
    title text NOT NULL,
    width integer NOT NULL,
    height integer NOT NULL,
    canvas_data text,
    canvas_url text,
    canvas_ut_key text,
    thumbnail text,
    size_bytes bigint DEFAULT 0 NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT sketches_height_check CHECK (((height >= 1) AND (height <= 32768))),
    CONSTRAINT sketches_width_check CHECK (((width >= 1) AND (width <= 32768)))
);



CREATE TABLE public.user_brushes (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    user_id uuid DEFAULT auth.uid() NOT NULL,
    name text NOT NULL,
    description text,
    settings jsonb,
    preview_data_url text,
    image_texture_data_url text,
    community_brush_id text,
    source_community_brush_id text,
    author_display_name text,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT user_brushes_author_display_name_check CHECK ((octet_length(author_display_name) <= 100))
);



CREATE TABLE public.user_fonts (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    user_id uuid DEFAULT auth.uid() NOT NULL,
    name text NOT NULL,
    description text,
    font_style text,
    file_url text,
    file_key text,
    file_name text,
    community_font_id text,
    source_community_font_id text,
    author_display_name text,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT user_fonts_author_display_name_check CHECK ((octet_length(author_display_name) <= 100))
);



CREATE TABLE public.users (
    id uuid NOT NULL,
    display_name text,
    avatar_url text,
    avatar_key text,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT users_avatar_key_check CHECK ((octet_length(avatar_key) <= 200)),
    CONSTRAINT users_avatar_url_check CHECK (((octet_length(avatar_url) <= 2048) AND (avatar_url ~* '^https?://[^[:cntrl:] ]*$'::text))),
    CONSTRAINT users_display_name_check CHECK ((octet_length(display_name) <= 100))
);



CREATE TABLE quillmoth_backend.auth_flow_states (
    code_hash text NOT NULL,
    user_id text NOT NULL,
    challenge text NOT NULL,
    method text NOT NULL,
    provider text NOT NULL,
    created_at bigint NOT NULL
);



CREATE TABLE quillmoth_backend.auth_mailbox (
    id bigint NOT NULL,
    recipient text NOT NULL,
    subject text NOT NULL,
    link text NOT NULL,
    created_at text NOT NULL
);



ALTER TABLE quillmoth_backend.auth_mailbox ALTER COLUMN id ADD GENERATED BY DEFAULT AS IDENTITY (
    SEQUENCE NAME quillmoth_backend.auth_mailbox_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1
);



CREATE TABLE quillmoth_backend.auth_refresh_tokens (
    token_hash text NOT NULL,
    session_id text NOT NULL,
    used integer NOT NULL,
    created_at text NOT NULL
);



CREATE TABLE quillmoth_backend.auth_sessions (
    id text NOT NULL,
    user_id text NOT NULL,
    method text NOT NULL,
    created_at text NOT NULL
);



CREATE TABLE quillmoth_backend.auth_users (
    id text NOT NULL,
    email text NOT NULL,
    encrypted_password text,
    email_confirmed_at text,
    confirmation_token text,
    confirmation_redirect text,
    provider text NOT NULL,
    user_metadata text NOT NULL,
    app_metadata text NOT NULL,
    last_sign_in_at text,
    created_at text NOT NULL,
    updated_at text NOT NULL
);



CREATE TABLE quillmoth_backend.service_info (
    key text NOT NULL,
    value text NOT NULL
);



CREATE TABLE quillmoth_backend.stored_files (
    key text NOT NULL,
    owner_id text,
    content_type text NOT NULL,
    bytes bytea NOT NULL,
    created_at text NOT NULL
);



CREATE TABLE quillmoth_backend.support_requests (
    id text NOT NULL,
    user_id text,
    kind text NOT NULL,
    fields text NOT NULL,
    image_key text,
    created_at text NOT NULL
);



CREATE SEQUENCE quillmoth_private.backend_process_locks
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1;



CREATE TABLE quillmoth_private.backend_processes (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    lock_key bigint DEFAULT nextval('quillmoth_private.backend_process_locks'::regclass) NOT NULL,
    started_at timestamp with time zone DEFAULT now() NOT NULL
);



CREATE TABLE quillmoth_private.kept_messages (
    id bigint NOT NULL,
    payload jsonb NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL
);



ALTER TABLE quillmoth_private.kept_messages ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY (
    SEQUENCE NAME quillmoth_private.kept_messages_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1
);



CREATE TABLE quillmoth_private.presence (
    process_id uuid NOT NULL,
    topic text NOT NULL,
    key text NOT NULL,
    meta jsonb DEFAULT '{}'::jsonb NOT NULL,
    joined_at timestamp with time zone DEFAULT now() NOT NULL
);



CREATE TABLE quillmoth_private.schema_migrations (
    version integer NOT NULL,
    name text NOT NULL,
    applied_at timestamp with time zone DEFAULT now() NOT NULL
);



ALTER TABLE ONLY auth.users
    ADD CONSTRAINT users_email_key UNIQUE (email);



ALTER TABLE ONLY auth.users
    ADD CONSTRAINT users_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.community_brush_downloads
    ADD CONSTRAINT community_brush_downloads_brush_id_user_id_key UNIQUE (brush_id, user_id);



ALTER TABLE ONLY public.community_brush_downloads
    ADD CONSTRAINT community_brush_downloads_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.community_brush_hearts
    ADD CONSTRAINT community_brush_hearts_brush_id_user_id_key UNIQUE (brush_id, user_id);



ALTER TABLE ONLY public.community_brush_hearts
    ADD CONSTRAINT community_brush_hearts_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.community_brushes
    ADD CONSTRAINT community_brushes_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.community_font_downloads
    ADD CONSTRAINT community_font_downloads_font_id_user_id_key UNIQUE (font_id, user_id);



ALTER TABLE ONLY public.community_font_downloads
    ADD CONSTRAINT community_font_downloads_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.community_font_hearts
    ADD CONSTRAINT community_font_hearts_font_id_user_id_key UNIQUE (font_id, user_id);



ALTER TABLE ONLY public.community_font_hearts
    ADD CONSTRAINT community_font_hearts_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.community_fonts
    ADD CONSTRAINT community_fonts_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.sketch_live_invites
    ADD CONSTRAINT sketch_live_invites_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.sketch_live_participants
    ADD CONSTRAINT sketch_live_participants_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.sketch_live_participants
    ADD CONSTRAINT sketch_live_participants_session_id_user_id_key UNIQUE (session_id, user_id);



ALTER TABLE ONLY public.sketch_live_sessions
    ADD CONSTRAINT sketch_live_sessions_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.sketch_live_sessions
    ADD CONSTRAINT sketch_live_sessions_token_key UNIQUE (token);



ALTER TABLE ONLY public.sketch_public_links
    ADD CONSTRAINT sketch_public_links_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.sketch_public_links
    ADD CONSTRAINT sketch_public_links_sketch_id_key UNIQUE (sketch_id);



ALTER TABLE ONLY public.sketch_public_links
    ADD CONSTRAINT sketch_public_links_token_key UNIQUE (token);



ALTER TABLE ONLY public.sketch_shares
    ADD CONSTRAINT sketch_shares_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.sketches
    ADD CONSTRAINT sketches_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.user_brushes
    ADD CONSTRAINT user_brushes_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.user_fonts
    ADD CONSTRAINT user_fonts_pkey PRIMARY KEY (id);



ALTER TABLE ONLY public.users
    ADD CONSTRAINT users_pkey PRIMARY KEY (id);



ALTER TABLE ONLY quillmoth_backend.auth_flow_states
    ADD CONSTRAINT auth_flow_states_pkey PRIMARY KEY (code_hash);



ALTER TABLE ONLY quillmoth_backend.auth_mailbox
    ADD CONSTRAINT auth_mailbox_pkey PRIMARY KEY (id);



ALTER TABLE ONLY quillmoth_backend.auth_refresh_tokens
    ADD CONSTRAINT auth_refresh_tokens_pkey PRIMARY KEY (token_hash);



ALTER TABLE ONLY quillmoth_backend.auth_sessions
    ADD CONSTRAINT auth_sessions_pkey PRIMARY KEY (id);



ALTER TABLE ONLY quillmoth_backend.auth_users
    ADD CONSTRAINT auth_users_confirmation_token_key UNIQUE (confirmation_token);



ALTER TABLE ONLY quillmoth_backend.auth_users
    ADD CONSTRAINT auth_users_email_key UNIQUE (email);



ALTER TABLE ONLY quillmoth_backend.auth_users
    ADD CONSTRAINT auth_users_pkey PRIMARY KEY (id);



ALTER TABLE ONLY quillmoth_backend.service_info
    ADD CONSTRAINT service_info_pkey PRIMARY KEY (key);



ALTER TABLE ONLY quillmoth_backend.stored_files
    ADD CONSTRAINT stored_files_pkey PRIMARY KEY (key);



ALTER TABLE ONLY quillmoth_backend.support_requests
    ADD CONSTRAINT support_requests_pkey PRIMARY KEY (id);



ALTER TABLE ONLY quillmoth_private.backend_processes
    ADD CONSTRAINT backend_processes_lock_key_key UNIQUE (lock_key);



ALTER TABLE ONLY quillmoth_private.backend_processes
    ADD CONSTRAINT backend_processes_pkey PRIMARY KEY (id);



ALTER TABLE ONLY quillmoth_private.kept_messages
    ADD CONSTRAINT kept_messages_pkey PRIMARY KEY (id);



ALTER TABLE ONLY quillmoth_private.presence
    ADD CONSTRAINT presence_pkey PRIMARY KEY (process_id, topic, key);



ALTER TABLE ONLY quillmoth_private.schema_migrations
    ADD CONSTRAINT schema_migrations_pkey PRIMARY KEY (version);



CREATE INDEX community_brush_downloads_user_id_idx ON public.community_brush_downloads USING btree (user_id);



CREATE INDEX community_brush_hearts_user_id_idx ON public.community_brush_hearts USING btree (user_id);



CREATE INDEX community_brushes_user_id_idx ON public.community_brushes USING btree (user_id);



CREATE INDEX community_font_downloads_user_id_idx ON public.community_font_downloads USING btree (user_id);



CREATE INDEX community_font_hearts_user_id_idx ON public.community_font_hearts USING btree (user_id);



CREATE INDEX community_fonts_user_id_idx ON public.community_fonts USING btree (user_id);



CREATE INDEX sketch_live_invites_recipient_id_idx ON public.sketch_live_invites USING btree (recipient_id);



CREATE INDEX sketch_live_invites_sender_id_idx ON public.sketch_live_invites USING btree (sender_id);



CREATE INDEX sketch_live_invites_session_id_idx ON public.sketch_live_invites USING btree (session_id);



CREATE INDEX sketch_live_participants_user_id_idx ON public.sketch_live_participants USING btree (user_id);



CREATE INDEX sketch_live_sessions_host_user_id_idx ON public.sketch_live_sessions USING btree (host_user_id);



CREATE INDEX sketch_live_sessions_sketch_id_idx ON public.sketch_live_sessions USING btree (sketch_id);



CREATE INDEX sketch_public_links_user_id_idx ON public.sketch_public_links USING btree (user_id);



CREATE INDEX sketch_shares_recipient_id_idx ON public.sketch_shares USING btree (recipient_id);



CREATE INDEX sketch_shares_sender_id_idx ON public.sketch_shares USING btree (sender_id);



CREATE INDEX sketch_shares_sketch_id_idx ON public.sketch_shares USING btree (sketch_id);



CREATE INDEX sketches_user_id_idx ON public.sketches USING btree (user_id);



CREATE INDEX user_brushes_user_id_idx ON public.user_brushes USING btree (user_id);



CREATE INDEX user_fonts_user_id_idx ON public.user_fonts USING btree (user_id);



CREATE INDEX auth_refresh_tokens_session_idx ON quillmoth_backend.auth_refresh_tokens USING btree (session_id);



CREATE INDEX auth_sessions_user_idx ON quillmoth_backend.auth_sessions USING btree (user_id);



CREATE INDEX kept_messages_created_at_idx ON quillmoth_private.kept_messages USING btree (created_at);



CREATE INDEX presence_topic_idx ON quillmoth_private.presence USING btree (topic);



CREATE TRIGGER quillmoth_add_profile AFTER INSERT ON auth.users FOR EACH ROW EXECUTE FUNCTION quillmoth_private.add_profile();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.community_brush_downloads FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.community_brush_hearts FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.community_brushes FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.community_font_downloads FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.community_font_hearts FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.community_fonts FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.sketch_live_invites FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.sketch_live_participants FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.sketch_live_sessions FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.sketch_public_links FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.sketch_shares FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.sketches FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.user_brushes FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.user_fonts FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_announce AFTER INSERT OR DELETE OR UPDATE ON public.users FOR EACH ROW EXECUTE FUNCTION quillmoth_private.announce_change();



CREATE TRIGGER quillmoth_count AFTER INSERT OR DELETE ON public.community_brush_downloads FOR EACH ROW EXECUTE FUNCTION quillmoth_private.touch_counted_item('community_brushes', 'brush_id');



CREATE TRIGGER quillmoth_count AFTER INSERT OR DELETE ON public.community_brush_hearts FOR EACH ROW EXECUTE FUNCTION quillmoth_private.touch_counted_item('community_brushes', 'brush_id');



CREATE TRIGGER quillmoth_count AFTER INSERT OR DELETE ON public.community_font_downloads FOR EACH ROW EXECUTE FUNCTION quillmoth_private.touch_counted_item('community_fonts', 'font_id');



CREATE TRIGGER quillmoth_count AFTER INSERT OR DELETE ON public.community_font_hearts FOR EACH ROW EXECUTE FUNCTION quillmoth_private.touch_counted_item('community_fonts', 'font_id');



CREATE TRIGGER quillmoth_only_counts BEFORE UPDATE ON public.community_brushes FOR EACH ROW EXECUTE FUNCTION quillmoth_private.only_counts_for_others();



CREATE TRIGGER quillmoth_only_counts BEFORE UPDATE ON public.community_fonts FOR EACH ROW EXECUTE FUNCTION quillmoth_private.only_counts_for_others();



CREATE TRIGGER quillmoth_recount BEFORE INSERT OR UPDATE ON public.community_brushes FOR EACH ROW EXECUTE FUNCTION quillmoth_private.recount_item('community_brush_hearts', 'community_brush_downloads', 'brush_id');



CREATE TRIGGER quillmoth_recount BEFORE INSERT OR UPDATE ON public.community_fonts FOR EACH ROW EXECUTE FUNCTION quillmoth_private.recount_item('community_font_hearts', 'community_font_downloads', 'font_id');



CREATE TRIGGER quillmoth_mirror_account AFTER INSERT OR DELETE OR UPDATE OF email ON quillmoth_backend.auth_users FOR EACH ROW EXECUTE FUNCTION quillmoth_private.mirror_account();



ALTER TABLE ONLY public.community_brush_downloads
    ADD CONSTRAINT community_brush_downloads_brush_id_fkey FOREIGN KEY (brush_id) REFERENCES public.community_brushes(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.community_brush_downloads
    ADD CONSTRAINT community_brush_downloads_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.community_brush_hearts
    ADD CONSTRAINT community_brush_hearts_brush_id_fkey FOREIGN KEY (brush_id) REFERENCES public.community_brushes(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.community_brush_hearts
    ADD CONSTRAINT community_brush_hearts_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.community_brushes
    ADD CONSTRAINT community_brushes_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.community_font_downloads
    ADD CONSTRAINT community_font_downloads_font_id_fkey FOREIGN KEY (font_id) REFERENCES public.community_fonts(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.community_font_downloads
    ADD CONSTRAINT community_font_downloads_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.community_font_hearts
    ADD CONSTRAINT community_font_hearts_font_id_fkey FOREIGN KEY (font_id) REFERENCES public.community_fonts(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.community_font_hearts
    ADD CONSTRAINT community_font_hearts_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.community_fonts
    ADD CONSTRAINT community_fonts_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_live_invites
    ADD CONSTRAINT sketch_live_invites_recipient_id_fkey FOREIGN KEY (recipient_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_live_invites
    ADD CONSTRAINT sketch_live_invites_sender_id_fkey FOREIGN KEY (sender_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_live_invites
    ADD CONSTRAINT sketch_live_invites_session_id_fkey FOREIGN KEY (session_id) REFERENCES public.sketch_live_sessions(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_live_participants
    ADD CONSTRAINT sketch_live_participants_session_id_fkey FOREIGN KEY (session_id) REFERENCES public.sketch_live_sessions(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_live_participants
    ADD CONSTRAINT sketch_live_participants_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_live_sessions
    ADD CONSTRAINT sketch_live_sessions_host_user_id_fkey FOREIGN KEY (host_user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_live_sessions
    ADD CONSTRAINT sketch_live_sessions_sketch_id_fkey FOREIGN KEY (sketch_id) REFERENCES public.sketches(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_public_links
    ADD CONSTRAINT sketch_public_links_sketch_id_fkey FOREIGN KEY (sketch_id) REFERENCES public.sketches(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_public_links
    ADD CONSTRAINT sketch_public_links_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_shares
    ADD CONSTRAINT sketch_shares_recipient_id_fkey FOREIGN KEY (recipient_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_shares
    ADD CONSTRAINT sketch_shares_sender_id_fkey FOREIGN KEY (sender_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketch_shares
    ADD CONSTRAINT sketch_shares_sketch_id_fkey FOREIGN KEY (sketch_id) REFERENCES public.sketches(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.sketches
    ADD CONSTRAINT sketches_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.user_brushes
    ADD CONSTRAINT user_brushes_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.user_fonts
    ADD CONSTRAINT user_fonts_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY public.users
    ADD CONSTRAINT users_id_fkey FOREIGN KEY (id) REFERENCES auth.users(id) ON DELETE CASCADE;



ALTER TABLE ONLY quillmoth_backend.auth_flow_states
    ADD CONSTRAINT auth_flow_states_user_id_fkey FOREIGN KEY (user_id) REFERENCES quillmoth_backend.auth_users(id) ON DELETE CASCADE;



ALTER TABLE ONLY quillmoth_backend.auth_refresh_tokens
    ADD CONSTRAINT auth_refresh_tokens_session_id_fkey FOREIGN KEY (session_id) REFERENCES quillmoth_backend.auth_sessions(id) ON DELETE CASCADE;



ALTER TABLE ONLY quillmoth_backend.auth_sessions
    ADD CONSTRAINT auth_sessions_user_id_fkey FOREIGN KEY (user_id) REFERENCES quillmoth_backend.auth_users(id) ON DELETE CASCADE;



ALTER TABLE ONLY quillmoth_backend.stored_files
    ADD CONSTRAINT stored_files_owner_id_fkey FOREIGN KEY (owner_id) REFERENCES quillmoth_backend.auth_users(id) ON DELETE CASCADE;



ALTER TABLE ONLY quillmoth_backend.support_requests
    ADD CONSTRAINT support_requests_user_id_fkey FOREIGN KEY (user_id) REFERENCES quillmoth_backend.auth_users(id) ON DELETE SET NULL;



ALTER TABLE ONLY quillmoth_private.presence
    ADD CONSTRAINT presence_process_id_fkey FOREIGN KEY (process_id) REFERENCES quillmoth_private.backend_processes(id) ON DELETE CASCADE;



ALTER TABLE public.community_brush_downloads ENABLE ROW LEVEL SECURITY;


CREATE POLICY community_brush_downloads_insert ON public.community_brush_downloads FOR INSERT TO authenticated WITH CHECK ((user_id = auth.uid()));



CREATE POLICY community_brush_downloads_read ON public.community_brush_downloads FOR SELECT TO authenticated USING ((auth.uid() IS NOT NULL));



ALTER TABLE public.community_brush_hearts ENABLE ROW LEVEL SECURITY;


CREATE POLICY community_brush_hearts_insert ON public.community_brush_hearts FOR INSERT TO authenticated WITH CHECK ((user_id = auth.uid()));



CREATE POLICY community_brush_hearts_read ON public.community_brush_hearts FOR SELECT TO authenticated USING ((auth.uid() IS NOT NULL));



ALTER TABLE public.community_brushes ENABLE ROW LEVEL SECURITY;


CREATE POLICY community_brushes_counts ON public.community_brushes FOR UPDATE TO authenticated USING ((auth.uid() IS NOT NULL)) WITH CHECK ((auth.uid() IS NOT NULL));



CREATE POLICY community_brushes_delete ON public.community_brushes FOR DELETE TO authenticated USING ((user_id = auth.uid()));



CREATE POLICY community_brushes_insert ON public.community_brushes FOR INSERT TO authenticated WITH CHECK ((user_id = auth.uid()));



CREATE POLICY community_brushes_read ON public.community_brushes FOR SELECT TO authenticated USING ((auth.uid() IS NOT NULL));



CREATE POLICY community_brushes_update ON public.community_brushes FOR UPDATE TO authenticated USING ((user_id = auth.uid())) WITH CHECK ((user_id = auth.uid()));



ALTER TABLE public.community_font_downloads ENABLE ROW LEVEL SECURITY;


CREATE POLICY community_font_downloads_insert ON public.community_font_downloads FOR INSERT TO authenticated WITH CHECK ((user_id = auth.uid()));



CREATE POLICY community_font_downloads_read ON public.community_font_downloads FOR SELECT TO authenticated USING ((auth.uid() IS NOT NULL));



ALTER TABLE public.community_font_hearts ENABLE ROW LEVEL SECURITY;


CREATE POLICY community_font_hearts_insert ON public.community_font_hearts FOR INSERT TO authenticated WITH CHECK ((user_id = auth.uid()));



CREATE POLICY community_font_hearts_read ON public.community_font_hearts FOR SELECT TO authenticated USING ((auth.uid() IS NOT NULL));



ALTER TABLE public.community_fonts ENABLE ROW LEVEL SECURITY;


CREATE POLICY community_fonts_counts ON public.community_fonts FOR UPDATE TO authenticated USING ((auth.uid() IS NOT NULL)) WITH CHECK ((auth.uid() IS NOT NULL));



CREATE POLICY community_fonts_delete ON public.community_fonts FOR DELETE TO authenticated USING ((user_id = auth.uid()));



CREATE POLICY community_fonts_insert ON public.community_fonts FOR INSERT TO authenticated WITH CHECK ((user_id = auth.uid()));



CREATE POLICY community_fonts_read ON public.community_fonts FOR SELECT TO authenticated USING ((auth.uid() IS NOT NULL));



CREATE POLICY community_fonts_update ON public.community_fonts FOR UPDATE TO authenticated USING ((user_id = auth.uid())) WITH CHECK ((user_id = auth.uid()));



ALTER TABLE public.sketch_live_invites ENABLE ROW LEVEL SECURITY;


CREATE POLICY sketch_live_invites_read ON public.sketch_live_invites FOR SELECT TO authenticated USING (((sender_id = auth.uid()) OR (recipient_id = auth.uid())));



ALTER TABLE public.sketch_live_participants ENABLE ROW LEVEL SECURITY;


CREATE POLICY sketch_live_participants_read ON public.sketch_live_participants FOR SELECT TO authenticated USING (quillmoth_private.in_session(session_id));



ALTER TABLE public.sketch_live_sessions ENABLE ROW LEVEL SECURITY;


CREATE POLICY sketch_live_sessions_read ON public.sketch_live_sessions FOR SELECT TO authenticated USING (quillmoth_private.in_session(id));



ALTER TABLE public.sketch_public_links ENABLE ROW LEVEL SECURITY;


CREATE POLICY sketch_public_links_delete ON public.sketch_public_links FOR DELETE TO authenticated USING (quillmoth_private.owns_sketch(sketch_id));



CREATE POLICY sketch_public_links_insert ON public.sketch_public_links FOR INSERT TO authenticated WITH CHECK ((quillmoth_private.owns_sketch(sketch_id) AND (user_id = auth.uid())));



CREATE POLICY sketch_public_links_read ON public.sketch_public_links FOR SELECT TO authenticated USING (quillmoth_private.owns_sketch(sketch_id));



CREATE POLICY sketch_public_links_update ON public.sketch_public_links FOR UPDATE TO authenticated USING (quillmoth_private.owns_sketch(sketch_id)) WITH CHECK ((quillmoth_private.owns_sketch(sketch_id) AND (user_id = auth.uid())));



ALTER TABLE public.sketch_shares ENABLE ROW LEVEL SECURITY;


CREATE POLICY sketch_shares_delete ON public.sketch_shares FOR DELETE TO authenticated USING ((sender_id = auth.uid()));



CREATE POLICY sketch_shares_insert ON public.sketch_shares FOR INSERT TO authenticated WITH CHECK (((sender_id = auth.uid()) AND (recipient_id <> auth.uid()) AND (status = 'pending'::text) AND quillmoth_private.owns_sketch(sketch_id)));



CREATE POLICY sketch_shares_read ON public.sketch_shares FOR SELECT TO authenticated USING (((sender_id = auth.uid()) OR (recipient_id = auth.uid())));



ALTER TABLE public.sketches ENABLE ROW LEVEL SECURITY;


CREATE POLICY sketches_delete ON public.sketches FOR DELETE TO authenticated USING ((user_id = auth.uid()));



CREATE POLICY sketches_insert ON public.sketches FOR INSERT TO authenticated WITH CHECK ((user_id = auth.uid()));



CREATE POLICY sketches_read ON public.sketches FOR SELECT TO authenticated USING (quillmoth_private.reads_sketch(id, user_id));



CREATE POLICY sketches_update ON public.sketches FOR UPDATE TO authenticated USING ((user_id = auth.uid())) WITH CHECK ((user_id = auth.uid()));



ALTER TABLE public.user_brushes ENABLE ROW LEVEL SECURITY;


CREATE POLICY user_brushes_delete ON public.user_brushes FOR DELETE TO authenticated USING ((user_id = auth.uid()));



CREATE POLICY user_brushes_insert ON public.user_brushes FOR INSERT TO authenticated WITH CHECK ((user_id = auth.uid()));



CREATE POLICY user_brushes_read ON public.user_brushes FOR SELECT TO authenticated USING ((user_id = auth.uid()));



CREATE POLICY user_brushes_update ON public.user_brushes FOR UPDATE TO authenticated USING ((user_id = auth.uid())) WITH CHECK ((user_id = auth.uid()));



ALTER TABLE public.user_fonts ENABLE ROW LEVEL SECURITY;


CREATE POLICY user_fonts_delete ON public.user_fonts FOR DELETE TO authenticated USING ((user_id = auth.uid()));



CREATE POLICY user_fonts_insert ON public.user_fonts FOR INSERT TO authenticated WITH CHECK ((user_id = auth.uid()));



CREATE POLICY user_fonts_read ON public.user_fonts FOR SELECT TO authenticated USING ((user_id = auth.uid()));



CREATE POLICY user_fonts_update ON public.user_fonts FOR UPDATE TO authenticated USING ((user_id = auth.uid())) WITH CHECK ((user_id = auth.uid()));



ALTER TABLE public.users ENABLE ROW LEVEL SECURITY;


CREATE POLICY users_insert ON public.users FOR INSERT TO authenticated WITH CHECK ((id = auth.uid()));



CREATE POLICY users_read ON public.users FOR SELECT TO authenticated USING ((auth.uid() IS NOT NULL));



CREATE POLICY users_update ON public.users FOR UPDATE TO authenticated USING ((id = auth.uid())) WITH CHECK ((id = auth.uid()));



GRANT USAGE ON SCHEMA auth TO anon;
GRANT USAGE ON SCHEMA auth TO authenticated;
GRANT USAGE ON SCHEMA auth TO service_role;



GRANT USAGE ON SCHEMA public TO anon;
GRANT USAGE ON SCHEMA public TO authenticated;
GRANT USAGE ON SCHEMA public TO service_role;



GRANT USAGE ON SCHEMA quillmoth_private TO anon;
GRANT USAGE ON SCHEMA quillmoth_private TO authenticated;
GRANT USAGE ON SCHEMA quillmoth_private TO service_role;



REVOKE ALL ON FUNCTION quillmoth_private.announce_change() FROM PUBLIC;



REVOKE ALL ON FUNCTION quillmoth_private.in_session(session uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION quillmoth_private.in_session(session uuid) TO anon;
GRANT ALL ON FUNCTION quillmoth_private.in_session(session uuid) TO authenticated;
GRANT ALL ON FUNCTION quillmoth_private.in_session(session uuid) TO service_role;



REVOKE ALL ON FUNCTION quillmoth_private.owns_sketch(sketch uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION quillmoth_private.owns_sketch(sketch uuid) TO anon;
GRANT ALL ON FUNCTION quillmoth_private.owns_sketch(sketch uuid) TO authenticated;
GRANT ALL ON FUNCTION quillmoth_private.owns_sketch(sketch uuid) TO service_role;



REVOKE ALL ON FUNCTION quillmoth_private.reads_sketch(sketch uuid, owner uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION quillmoth_private.reads_sketch(sketch uuid, owner uuid) TO anon;
GRANT ALL ON FUNCTION quillmoth_private.reads_sketch(sketch uuid, owner uuid) TO authenticated;
GRANT ALL ON FUNCTION quillmoth_private.reads_sketch(sketch uuid, owner uuid) TO service_role;



REVOKE ALL ON FUNCTION quillmoth_private.recount_item() FROM PUBLIC;



REVOKE ALL ON FUNCTION quillmoth_private.touch_counted_item() FROM PUBLIC;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_brush_downloads TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_brush_downloads TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_brush_downloads TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_brush_hearts TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_brush_hearts TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_brush_hearts TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_brushes TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_brushes TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_brushes TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_font_downloads TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_font_downloads TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_font_downloads TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_font_hearts TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_font_hearts TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_font_hearts TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_fonts TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_fonts TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.community_fonts TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_live_invites TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_live_invites TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_live_invites TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_live_participants TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_live_participants TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_live_participants TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_live_sessions TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_live_sessions TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_live_sessions TO service_role;



GRANT SELECT,DELETE ON TABLE public.sketch_public_links TO anon;
GRANT SELECT,DELETE ON TABLE public.sketch_public_links TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_public_links TO service_role;



GRANT INSERT(id),UPDATE(id) ON TABLE public.sketch_public_links TO anon;
GRANT INSERT(id),UPDATE(id) ON TABLE public.sketch_public_links TO authenticated;



GRANT INSERT(sketch_id),UPDATE(sketch_id) ON TABLE public.sketch_public_links TO anon;
GRANT INSERT(sketch_id),UPDATE(sketch_id) ON TABLE public.sketch_public_links TO authenticated;



GRANT INSERT(user_id),UPDATE(user_id) ON TABLE public.sketch_public_links TO anon;
GRANT INSERT(user_id),UPDATE(user_id) ON TABLE public.sketch_public_links TO authenticated;



GRANT INSERT(token),UPDATE(token) ON TABLE public.sketch_public_links TO anon;
GRANT INSERT(token),UPDATE(token) ON TABLE public.sketch_public_links TO authenticated;



GRANT INSERT(enabled),UPDATE(enabled) ON TABLE public.sketch_public_links TO anon;
GRANT INSERT(enabled),UPDATE(enabled) ON TABLE public.sketch_public_links TO authenticated;



GRANT INSERT(created_at),UPDATE(created_at) ON TABLE public.sketch_public_links TO anon;
GRANT INSERT(created_at),UPDATE(created_at) ON TABLE public.sketch_public_links TO authenticated;



GRANT INSERT(updated_at),UPDATE(updated_at) ON TABLE public.sketch_public_links TO anon;
GRANT INSERT(updated_at),UPDATE(updated_at) ON TABLE public.sketch_public_links TO authenticated;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_shares TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_shares TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketch_shares TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketches TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketches TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.sketches TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.user_brushes TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.user_brushes TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.user_brushes TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.user_fonts TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.user_fonts TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.user_fonts TO service_role;



GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.users TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.users TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE public.users TO service_role;




